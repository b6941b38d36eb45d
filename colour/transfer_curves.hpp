#pragma once
// Decode curves (8-bit code to linear light) and encode curves (linear light to
// code value) of the three profiles, plus the tables the image conversions use.

#include <array>
#include <cstdint>
#include <span>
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

// Array forms over any number of code values or linear values.
std::vector<double> srgb_to_linear(std::span<const std::uint8_t> codes);
std::vector<double> adobe_to_linear(std::span<const std::uint8_t> codes);
std::vector<double> prophoto_to_linear(std::span<const std::uint8_t> codes);
std::vector<float> linear_to_srgb(std::span<const double> linear);
std::vector<float> linear_to_adobe(std::span<const double> linear);
std::vector<float> linear_to_prophoto(std::span<const double> linear);

// The decode curve of every 8-bit code, computed once.
const std::array<double, 256>& decode_table(Profile profile);

// Encode-and-truncate through thresholds: threshold[k] is the smallest linear
// value whose encoded code truncates to k or more, found with encode() itself,
// so code_of() always equals the truncation of encode().
class EncodeTable {
  public:
    explicit EncodeTable(Profile profile);
    static const EncodeTable& of(Profile profile);

    std::uint8_t code_of(double linear) const {
        if (!(linear > 0.0)) return 0;  // also NaN
        if (linear >= threshold_[255]) return 255;
        unsigned c = bucket_code_[static_cast<unsigned>(linear * bucket_scale_)];
        while (linear >= threshold_[c + 1]) ++c;
        return static_cast<std::uint8_t>(c);
    }
    double threshold(int code) const { return threshold_[code]; }

  private:
    static constexpr unsigned kBuckets = 16384;
    double bucket_scale_ = 0.0;  // kBuckets / threshold_[255]
    std::array<double, 257> threshold_{};
    std::array<std::uint8_t, kBuckets + 1> bucket_code_{};
};

}  // namespace lumarix
