#include "matching/prepared_match.hpp"

#include "colour/lab_rows.hpp"
#include "matching/row_transfer.hpp"

namespace lumarix {

PreparedMatch prepare_match(const MatchParams& params, const LabStats& reference,
                            const LabStats& target) {
    PreparedMatch m;
    m.profile = params.profile;
    for (int c = 0; c < 3; ++c) m.move[c] = channel_transfer(reference, target, c);
    m.grain = passes_gate(params.grain);
    m.grain_strength = params.grain;
    m.structure = passes_gate(params.structure);
    m.weights = structure_weights(params.structure);
    m.edges = params.edges;
    return m;
}

void PreparedMatch::transfer(float* L, float* a, float* b, int n) const {
    transfer_lightness(L, n);
    transfer_values(move[1], a, n);
    transfer_values(move[2], b, n);
}

void PreparedMatch::transfer_lightness(float* L, int n) const {
    transfer_values(move[0], L, n);
    if (grain) darken_values(L, n, grain_strength);
}

void PreparedMatch::finish(const float* L, const float* a, const float* b, int n,
                           std::uint8_t* rgb) const {
    lab_row_to_rgb(L, a, b, n, profile, rgb);
}

}  // namespace lumarix
