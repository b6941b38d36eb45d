/*
 * Turns settings and statistics into a PreparedMatch, then applies it to arrays of Lab values.
 * prepare_match comes first, then transfer changes the values in place, and finish reads them and
 * writes RGB bytes.
 */
#include "matching/prepared_match.hpp"

#include "colour/failures.hpp"
#include "colour/lab_rows.hpp"
#include "matching/row_transfer.hpp"

namespace lumarix {

PreparedMatch prepare_match(const MatchParams& params, const LabStats& reference,
                            const LabStats& target) {
    // Written as a negated range so that NaN, which fails both comparisons, is refused too.
    if (!(params.strength >= 0.0 && params.strength <= 1.0)) {
        throw InputError("the strength must be from 0 to 100%");
    }
    PreparedMatch m;
    m.profile = params.profile;
    for (int c = 0; c < 3; ++c) {
        m.move[c] = channel_transfer(reference, target, c);
        m.moved[c] = moves_channel(params.channels, c);
    }
    m.strength = static_cast<float>(params.strength);
    // Tested after narrowing to float: a strength of 0.99999999 rounds to 1.0f and takes the
    // unblended path.
    m.blend = m.strength < 1.0f;
    m.grain = passes_gate(params.grain);
    m.grain_strength = params.grain;
    m.structure = passes_gate(params.structure);
    m.weights = structure_weights(params.structure);
    m.edges = params.edges;
    return m;
}

namespace {

void move_channel(const PreparedMatch& m, int c, float* v, int n) {
    if (!m.moved[c]) return;
    if (m.blend) {
        transfer_values_blended(m.move[c], m.strength, v, n);
    } else {
        transfer_values(m.move[c], v, n);
    }
}

}  // namespace

void PreparedMatch::transfer(float* L, float* a, float* b, int n) const {
    transfer_lightness(L, n);
    move_channel(*this, 1, a, n);
    move_channel(*this, 2, b, n);
}

// transfer gets its L from here too, so both give the same lightness. Grain darkens L after the
// move, even when the L channel itself is not moved.
void PreparedMatch::transfer_lightness(float* L, int n) const {
    move_channel(*this, 0, L, n);
    if (grain) darken_values(L, n, grain_strength);
}

void PreparedMatch::finish(const float* L, const float* a, const float* b, int n,
                           std::uint8_t* rgb) const {
    lab_row_to_rgb(L, a, b, n, profile, rgb);
}

}  // namespace lumarix
