#include "matching/internal/prepared_match.hpp"

#include <stdexcept>

#include "colour/failures.hpp"
#include "colour/lab_rows.hpp"
#include "matching/internal/row_transfer.hpp"

namespace lumarix {
namespace {

void move_channel(const PreparedMatch& m, int c, float* v, int n) {
    if (!m.moved[c]) return;
    if (m.method == MatchMethod::histogram) {
        const ChannelMap& map = (*m.maps)[c];
        if (m.blend) {
            map_values_blended(map, m.strength, v, n);
        } else {
            map_values(map, v, n);
        }
    } else if (m.blend) {
        transfer_values_blended(m.move[c], m.strength, v, n);
    } else {
        transfer_values(m.move[c], v, n);
    }
}

}  // namespace

PreparedMatch prepare_match(const MatchParams& params, const MatchStats& reference,
                            const MatchStats& target) {
    if (!(params.strength >= 0.0 && params.strength <= 1.0)) {
        throw InputError("the strength must be from 0 to 100%");
    }
    PreparedMatch m;
    m.profile = params.profile;
    m.method = params.method;
    for (int c = 0; c < 3; ++c) {
        m.move[c] = channel_transfer(reference.moments, target.moments, c);
        m.moved[c] = moves_channel(params.channels, c);
    }
    if (params.method == MatchMethod::histogram) {
        if (!reference.has_histograms || !target.has_histograms) {
            throw std::logic_error("the histogram method needs both images' histograms");
        }
        auto maps = std::make_shared<std::array<ChannelMap, 3>>();
        for (int c = 0; c < 3; ++c) {
            (*maps)[c] = histogram_map(reference.histograms[c], target.histograms[c]);
        }
        m.maps = std::move(maps);
    } else if (params.method == MatchMethod::linear) {
        m.linear = std::make_shared<LinearMap>(linear_map(reference, target));
    }
    m.strength = static_cast<float>(params.strength);
    m.blend = m.strength < 1.0f;
    m.grain = passes_gate(params.grain);
    m.grain_strength = params.grain;
    m.structure = passes_gate(params.structure);
    m.weights = structure_weights(params.structure);
    m.edges = params.edges;
    return m;
}

PreparedMatch prepare_match(const MatchParams& params, const LabStats& reference,
                            const LabStats& target) {
    MatchStats r, t;
    r.moments = reference;
    t.moments = target;
    return prepare_match(params, r, t);
}

void PreparedMatch::transfer(float* L, float* a, float* b, int n) const {
    if (method == MatchMethod::linear) {
        linear_values(*linear, moved, blend, strength, L, a, b, n);
        if (grain) darken_values(L, n, grain_strength);
        return;
    }
    transfer_lightness(L, n);
    move_channel(*this, 1, a, n);
    move_channel(*this, 2, b, n);
}

void PreparedMatch::transfer_lightness(float* L, int n) const {
    if (!lightness_alone()) throw std::logic_error("this lightness depends on a and b");
    move_channel(*this, 0, L, n);
    if (grain) darken_values(L, n, grain_strength);
}

void PreparedMatch::finish(const float* L, const float* a, const float* b, int n,
                           std::uint8_t* rgb) const {
    lab_row_to_rgb(L, a, b, n, profile, rgb);
}

}  // namespace lumarix
