/*
 * Commits the parameters and both images' statistics to one PreparedMatch, then applies it to rows
 * of Lab values. prepare_match keeps the data of the chosen method. transfer and
 * transfer_lightness run that method in place through match_pixels, whose order is method, blend
 * by strength, then correction; the grain follows on L. The finish methods take the rows on to RGB
 * and leave their Lab input as it is.
 */
#include "matching/internal/prepared_match.hpp"

#include <algorithm>
#include <stdexcept>

#include <opencv2/core/hal/interface.h>

#include "colour/deep_lab_rows.hpp"
#include "colour/failures.hpp"
#include "colour/lab_rows.hpp"
#include "matching/internal/row_transfer.hpp"

namespace lumarix {
namespace {

// Pixels of a row matched at a time where each needs its own value kept.
constexpr int kChunk = 256;

// The matched values of channel c, in place.
void match_channel(const PreparedMatch& m, int c, float* v, int n) {
    if (m.method == MatchMethod::histogram) {
        map_values(m.maps->of(m.aim, c), v, n);
    } else {
        transfer_values(m.move[c], v, n);
    }
}

// The moved channels of n pixels where each one's own value is needed beside
// its matched one: in chunks, so the own values stay in the first-level cache.
void blended_pixels(const PreparedMatch& m, float* const* ch, int channels, int n) {
    // Filled only when blending: the method overwrites ch in place, and the blend needs the values
    // from before it.
    float own[3][kChunk];
    for (int x0 = 0; x0 < n; x0 += kChunk) {
        // The last chunk takes what is left: n = 600 gives chunks of 256, 256 and 88.
        const int k = std::min(kChunk, n - x0);
        if (m.blend) {
            for (int c = 0; c < channels; ++c) std::copy_n(ch[c] + x0, k, own[c]);
        }
        // Each linear result needs all three inputs of its pixel, so this reads ch[0] to ch[2]
        // whatever is moved; match_pixels has already returned for fewer channels.
        if (m.method == MatchMethod::linear) {
            linear_values(*m.linear, m.moved, ch[0] + x0, ch[1] + x0, ch[2] + x0, k);
        } else {
            for (int c = 0; c < channels; ++c) {
                if (m.moved[c]) match_channel(m, c, ch[c] + x0, k);
            }
        }
        if (m.blend) {
            for (int c = 0; c < channels; ++c) {
                if (m.moved[c]) blend_values(own[c], m.strength, ch[c] + x0, k);
            }
        }
    }
}

// The moved channels of n pixels, in place; `channels` of them from ch.
void match_pixels(const PreparedMatch& m, float* const* ch, int channels, int n) {
    // Lightness alone under the linear method: it is moved only with a and b.
    if (m.method == MatchMethod::linear && channels < 3) return;
    // With no own values to keep, each channel goes through in one call over the whole row.
    if (!m.blend && m.method != MatchMethod::linear) {
        for (int c = 0; c < channels; ++c) {
            if (m.moved[c]) match_channel(m, c, ch[c], n);
        }
    } else {
        blended_pixels(m, ch, channels, n);
    }
    // After the blend, so the correction acts on the blended values and is not itself weakened by
    // the strength.
    if (m.corrected) {
        for (int c = 0; c < channels; ++c) {
            if (m.moved[c]) transfer_values(m.correction[c], ch[c], n);
        }
    }
}

}  // namespace

PreparedMatch prepare_match(const MatchParams& params, const MatchStats& reference,
                            const MatchStats& target, std::shared_ptr<const HistogramMaps> maps,
                            ResultDepth depth) {
    // Written as a negated range so that NaN, which fails both comparisons, is rejected too.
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
    // A gamut fit measures what the way back takes off itself.
    m.aim = params.gamut == GamutHandling::fit     ? HistogramAim::moments
            : depth == ResultDepth::truncated_8bit ? HistogramAim::delivered_8bit
                                                   : HistogramAim::rounded;
    if (params.method == MatchMethod::histogram) {
        // Maps passed in are kept as they are and later looked up by m.aim, so they have to cover
        // that aim.
        m.maps = maps ? std::move(maps) : histogram_maps(reference, target, params.profile, m.aim);
    } else if (params.method == MatchMethod::linear) {
        m.linear = std::make_shared<LinearMap>(linear_map(reference, target));
    }
    m.strength = static_cast<float>(params.strength);
    // Tested after narrowing to float, so the flag agrees with the value the blend uses:
    // 0.99999999 becomes 1.0f and skips the blend.
    m.blend = m.strength < 1.0f;
    m.grain = passes_gate(params.grain);
    m.grain_strength = params.grain;
    m.structure = passes_gate(params.structure);
    m.weights = structure_weights(params.structure);
    m.edges = params.edges;
    return m;
}

// Puts the moments into otherwise default statistics and goes through the main overload, so the
// same strength check and gates apply.
PreparedMatch prepare_match(const MatchParams& params, const LabStats& reference,
                            const LabStats& target) {
    MatchStats r, t;
    r.moments = reference;
    t.moments = target;
    return prepare_match(params, r, t);
}

void PreparedMatch::transfer(float* L, float* a, float* b, int n) const {
    float* const ch[3] = {L, a, b};
    match_pixels(*this, ch, 3, n);
    // Tested apart from `moved`, so the grain darkens L even when the transfer leaves lightness
    // alone.
    if (grain) darken_values(L, n, grain_strength);
}

void PreparedMatch::transfer_lightness(float* L, int n) const {
    // match_pixels would return with L unmatched here, so the call is refused instead. With the
    // linear method and L not moved it is allowed, and only the grain can change L.
    if (!lightness_alone()) throw std::logic_error("this lightness depends on a and b");
    float* const ch[1] = {L};
    match_pixels(*this, ch, 1, n);
    if (grain) darken_values(L, n, grain_strength);
}

void PreparedMatch::finish(const float* L, const float* a, const float* b, int n,
                           std::uint8_t* rgb) const {
    lab_row_to_rgb(L, a, b, n, profile, rgb);
}

void PreparedMatch::finish(const float* L, const float* a, const float* b, int n,
                           std::uint16_t* rgb) const {
    lab_row_to_rgb16(L, a, b, n, profile, rgb);
}

void PreparedMatch::finish_into(const float* L, const float* a, const float* b, int n, int depth,
                                std::uint8_t* row) const {
    // Depths other than CV_16U take the 8-bit path. For CV_16U, `row` must be the start of a
    // 16-bit sample.
    if (depth == CV_16U) {
        finish(L, a, b, n, reinterpret_cast<std::uint16_t*>(row));
    } else {
        finish(L, a, b, n, row);
    }
}

}  // namespace lumarix
