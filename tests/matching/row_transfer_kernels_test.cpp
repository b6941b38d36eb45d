// The transfer, grain, structure and linear-map loops (matching/row_transfer.hpp) are
// cloned for AVX2 and AVX-512, and the loader runs the widest clone the processor has (the
// grain has an AVX-512 form written with intrinsics, chosen first). Here each is compared bit for
// bit with the per-value functions they are made of (matching/pixel_ops.hpp), applied one value at
// a time in this binary's baseline code: rows of every length, unaligned rows, values inside and
// far outside lightness, not-a-number and infinities.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "matching/internal/pixel_ops.hpp"
#include "matching/internal/row_transfer.hpp"
#include "support/digest.hpp"
#include "support/kernel_forms.hpp"

namespace lumarix {
namespace {

// Row lengths: empty, one, odd; both sides of the vector widths (4 doubles, 8
// floats, and twice those when unrolled); long rows.
constexpr int kLengths[] = {0,  1,  2,  3,  4,  5,   7,   8,   9,    15,   16,   17,    31,
                            32, 33, 63, 64, 65, 127, 128, 129, 1000, 1024, 4099, 100003};
constexpr int kOffsets[] = {0, 1, 2, 3, 5};

// Values around the knee, the clamps and zero, not-a-number and infinities
// among lightness-like values and values far outside it.
std::vector<float> row_values(int offset, int n, std::uint32_t seed) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float specials[] = {0.0f,
                              -0.0f,
                              60.0f,
                              std::nextafter(60.0f, 0.0f),
                              std::nextafter(60.0f, 100.0f),
                              100.0f,
                              100.5f,
                              -0.5f,
                              nan,
                              inf,
                              -inf,
                              1e-40f,
                              3e38f,
                              -3e38f};
    std::vector<float> v(static_cast<std::size_t>(offset + n));
    for (int i = 0; i < n; ++i) {
        const std::uint32_t h = test::mix(seed * 0x9E3779B9u + static_cast<std::uint32_t>(i));
        float x = -30.0f + static_cast<float>(h % 160001u) / 1000.0f;
        if ((h >> 20) % 11u == 0) x = specials[(h >> 24) % 14u];
        v[static_cast<std::size_t>(offset + i)] = x;
    }
    return v;
}

TEST(RowTransferClones, TransferEqualsTheValueByValueTransfer) {
    LUMARIX_SKIP_WITHOUT_AVX2_CLONES();
    // Target mean, ratio, reference mean: as channel_transfer makes them,
    // the last from a target deviation down at the guard.
    const ChannelTransfer moves[] = {
        {50.3f, 1.7f, 61.2f}, {-3.1f, 0.25f, 12.5f}, {0.0f, 1.0f, 0.0f}, {41.0f, 3.2e8f, 55.0f}};
    for (const ChannelTransfer& move : moves) {
        for (const int n : kLengths) {
            for (const int offset : kOffsets) {
                std::vector<float> clone = row_values(offset, n, static_cast<std::uint32_t>(n));
                std::vector<float> reference = clone;
                for (int i = offset; i < offset + n; ++i) reference[i] = move(reference[i]);
                transfer_values(move, clone.data() + offset, n);
                ASSERT_TRUE(test::same_bits(reference.data() + offset, clone.data() + offset,
                                            std::size_t(n)))
                    << "transfer (" << move.target_mean << ", " << move.ratio << ", "
                    << move.reference_mean << "), " << n << " values at +" << offset
                    << "; the widest clone against the baseline's value-by-value transfer";
            }
        }
    }
}

TEST(RowTransferClones, GrainEqualsTheValueByValueGrain) {
    LUMARIX_SKIP_WITHOUT_AVX2_CLONES();
    const double strengths[] = {
        0.0, 0.011, 0.5, 1.0, 3.7, 1e6, std::numeric_limits<double>::infinity()};
    for (const double strength : strengths) {
        for (const int n : kLengths) {
            for (const int offset : kOffsets) {
                std::vector<float> clone = row_values(offset, n, static_cast<std::uint32_t>(n));
                std::vector<float> reference = clone;
                for (int i = offset; i < offset + n; ++i)
                    reference[i] = grain_value(reference[i], strength);
                darken_values(clone.data() + offset, n, strength);
                ASSERT_TRUE(test::same_bits(reference.data() + offset, clone.data() + offset,
                                            std::size_t(n)))
                    << "grain of strength " << strength << ", " << n << " values at +" << offset
                    << "; the widest clone against the baseline's value-by-value grain";
            }
        }
    }
}

TEST(RowTransferClones, StructureEqualsTheValueByValueStructure) {
    LUMARIX_SKIP_WITHOUT_AVX2_CLONES();
    // As structure_weights makes them, and the two steps alone.
    const StructureWeights weights[] = {structure_weights(0.0), structure_weights(1.0),
                                        structure_weights(2.0), structure_weights(7.5),
                                        {0.0f, 0.9f},           {1.3f, 0.0f}};
    for (const StructureWeights& w : weights) {
        for (const int n : kLengths) {
            for (const int offset : kOffsets) {
                const std::vector<float> L = row_values(offset, n, static_cast<std::uint32_t>(n));
                const std::vector<float> coarse =
                    row_values(offset, n, static_cast<std::uint32_t>(n) + 7u);
                const std::vector<float> fine =
                    row_values(offset, n, static_cast<std::uint32_t>(n) + 13u);
                std::vector<float> reference(L.size()), clone(L.size());
                for (int i = offset; i < offset + n; ++i)
                    reference[i] = structure_value(L[i], coarse[i], fine[i], w);
                structure_values(L.data() + offset, coarse.data() + offset, fine.data() + offset, w,
                                 clone.data() + offset, n);
                ASSERT_TRUE(test::same_bits(reference.data() + offset, clone.data() + offset,
                                            std::size_t(n)))
                    << "structure with weights (" << w.coarse << ", " << w.fine << "), " << n
                    << " values at +" << offset
                    << "; the widest clone against the baseline's value-by-value structure";
            }
        }
    }
}

TEST(RowTransferClones, LinearMapEqualsTheValueByValueMap) {
    LUMARIX_SKIP_WITHOUT_AVX2_CLONES();
    // A map that mixes every channel into every other, one that is nearly the
    // identity, and one with a huge entry, each over the three sets of
    // channels a run can move.
    LinearMap mixing;
    mixing.m = {1.2f, -0.3f, 0.05f, 0.7f, 0.9f, -1.4f, -0.02f, 2.5f, 0.8f};
    mixing.target_mean = {48.5f, -3.25f, 12.0f};
    mixing.reference_mean = {61.0f, 7.5f, -20.125f};
    LinearMap near_identity;
    near_identity.m = {1.0f, 1e-7f, 0.0f, 0.0f, 1.0f, -1e-7f, 0.0f, 0.0f, 1.0f};
    LinearMap huge = mixing;
    huge.m[4] = 3.2e8f;
    const std::array<bool, 3> moved_sets[] = {
        {true, true, true}, {false, true, true}, {true, false, false}};
    int case_number = 0;
    for (const LinearMap* map : {&mixing, &near_identity, &huge}) {
        for (const std::array<bool, 3>& moved : moved_sets) {
            ++case_number;
            for (const int n : kLengths) {
                for (const int offset : kOffsets) {
                    const auto seed = static_cast<std::uint32_t>(n + 7919 * case_number);
                    std::vector<float> ch[3], expected[3];
                    for (int c = 0; c < 3; ++c) {
                        ch[c] = row_values(offset, n, seed + static_cast<std::uint32_t>(c) * 131u);
                        expected[c] = ch[c];
                    }
                    for (int i = offset; i < offset + n; ++i) {
                        float out[3];
                        (*map)(ch[0][i], ch[1][i], ch[2][i], out);
                        for (int c = 0; c < 3; ++c) {
                            if (moved[c]) expected[c][i] = out[c];
                        }
                    }
                    linear_values(*map, moved, ch[0].data() + offset, ch[1].data() + offset,
                                  ch[2].data() + offset, n);
                    for (int c = 0; c < 3; ++c) {
                        // Where two terms of a sum are not numbers, which one's sign the
                        // result carries depends on the order the vector code adds in:
                        // not a number either way, and only the bits of numbers compared.
                        for (std::vector<float>* v : {&expected[c], &ch[c]}) {
                            for (float& x : *v) {
                                if (std::isnan(x)) x = std::numeric_limits<float>::quiet_NaN();
                            }
                        }
                        ASSERT_TRUE(test::same_bits(expected[c].data() + offset,
                                                    ch[c].data() + offset, std::size_t(n)))
                            << "linear map case " << case_number << ", channel " << c << ", " << n
                            << " values at +" << offset
                            << "; the AVX2 clone against the baseline's value-by-value map";
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace lumarix
