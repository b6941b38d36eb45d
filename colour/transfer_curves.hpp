#pragma once
// Decode curves (8-bit code to linear light) and encode curves (linear light to
// code value) of the three profiles, plus the tables the image conversions use.

#include <array>
#include <bit>
#include <cstdint>
#include <vector>

#include "colour/profiles.hpp"

namespace lumarix {

// Scalar curves. Decode takes c = v / 255; encode returns the code value before
// truncation: curve(x) * 255 clamped to [0, 255], rounded to single precision.
double srgb_decode(double c);
double adobe_decode(double c);
double prophoto_decode(double c);
float srgb_encode(double x);
float adobe_encode(double x);
float prophoto_encode(double x);

double decode(Profile profile, double c);
float encode(Profile profile, double x);

// The decode curve of every 8-bit code, computed once.
const std::array<double, 256>& decode_table(Profile profile);

// Encode-and-truncate through thresholds: threshold[k] is the smallest linear
// value whose encoded code truncates to k or more, found with encode() itself,
// so code_of() always equals the truncation of encode(). A bucket per 1/1024 of
// an octave gives the code at the bucket's start; no bucket holds two
// thresholds, so one comparison finishes the lookup.
class EncodeTable {
  public:
    explicit EncodeTable(Profile profile);
    static const EncodeTable& of(Profile profile);

    std::uint8_t code_of(double linear) const {
        double x = linear > kLowest ? linear : kLowest;  // also NaN
        x = x < 1.0 ? x : 1.0;
        const auto bucket =
            static_cast<std::int64_t>(std::bit_cast<std::uint64_t>(x) >> kShift) - kBase;
        int c = bucket_code_[bucket];
        c += x >= threshold_[c + 1] ? 1 : 0;
        return static_cast<std::uint8_t>(c);
    }

    // The same lookup's parts, for kernels that make it several values at a time.
    static constexpr int kShift = 52 - 10;
    static constexpr double kLowest = 0x1p-24;  // every profile encodes it to 0
    static constexpr std::int64_t kBase =
        static_cast<std::int64_t>(0x3E70000000000000ull >> kShift);
    const double* thresholds() const { return threshold_.data(); }

    // The lookup in one read a value: a bucket's entry holds its start's code from bit
    // kEntryCodeShift up, and in its low kShift bits the offset (bit pattern less the bucket
    // start's) of the one threshold inside the bucket, less 1, or kWithinBucket when it holds
    // none. A value's code is the entry's, plus 1 when the value's own offset exceeds the
    // entry's. The bits of a value and of its bucket's start differ only in those low bits.
    static constexpr int kEntryCodeShift = 48;
    static constexpr std::int64_t kWithinBucket = (std::int64_t{1} << kShift) - 1;
    const std::int64_t* bucket_entries() const { return bucket_entry_.data(); }

  private:
    static constexpr std::int64_t kBuckets =
        (static_cast<std::int64_t>(0x3FF0000000000000ull >> kShift)) - kBase + 1;
    std::array<double, 257> threshold_{};
    std::vector<std::int32_t> bucket_code_;
    std::vector<std::int64_t> bucket_entry_;
};

}  // namespace lumarix
