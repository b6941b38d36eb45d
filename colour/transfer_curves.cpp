/*
 * Evaluates the decode and encode curves and builds lookup tables from those same functions, so
 * that the tables agree with them. decode() and encode() choose the curve by profile.
 * EncodeTable's constructor searches encode() for the thresholds, then derives the bucket codes
 * and from both the packed entries, in that order; of() keeps one finished table per profile.
 */
#include "colour/transfer_curves.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace lumarix {
namespace {

float to_code_value(double v) {
    const double scaled = v * 255.0;
    return static_cast<float>(std::clamp(scaled, 0.0, 255.0));
}

std::uint8_t truncated_code(Profile profile, double x) {
    // encode has already rounded to float, so a double just short of a whole code can round up and
    // count as that code.
    return static_cast<std::uint8_t>(encode(profile, x));
}

}  // namespace

double srgb_decode(double c) {
    if (c <= 0.04045) return c / 12.92;
    return std::pow((c + 0.055) / 1.055, 2.4);
}

double adobe_decode(double c) {
    return std::pow(c, 2.19921875);
}

double prophoto_decode(double c) {
    if (c <= 0.03125) return c / 16.0;
    return std::pow(c, 1.8);
}

float srgb_encode(double x) {
    const double v = x <= 0.0031308 ? 12.92 * x : 1.055 * std::pow(x, 0.4166666666666667) - 0.055;
    return to_code_value(v);
}

float adobe_encode(double x) {
    return to_code_value(std::pow(x, 0.4547069271758437));
}

float prophoto_encode(double x) {
    // The pieces join where decoding's do: 0.03125 / 16 is 0.001953125.
    const double v = x <= 0.001953 ? 16.0 * x : std::pow(x, 0.5555555555555556);
    return to_code_value(v);
}

double decode(Profile profile, double c) {
    switch (profile) {
        case Profile::sRGB:
            return srgb_decode(c);
        case Profile::AdobeRGB:
            return adobe_decode(c);
        case Profile::ProPhoto:
            return prophoto_decode(c);
    }
    return srgb_decode(c);
}

float encode(Profile profile, double x) {
    switch (profile) {
        case Profile::sRGB:
            return srgb_encode(x);
        case Profile::AdobeRGB:
            return adobe_encode(x);
        case Profile::ProPhoto:
            return prophoto_encode(x);
    }
    return srgb_encode(x);
}

const std::array<double, 256>& decode_table(Profile profile) {
    static const auto tables = [] {
        std::array<std::array<double, 256>, 3> t{};
        for (int p = 0; p < 3; ++p) {
            // The cast needs the enumerators to be 0, 1 and 2, as does the index below.
            for (int v = 0; v < 256; ++v) t[p][v] = decode(static_cast<Profile>(p), v / 255.0);
        }
        return t;
    }();
    return tables[static_cast<std::size_t>(profile)];
}

EncodeTable::EncodeTable(Profile profile) {
    // Non-negative doubles order like their bit patterns, so a binary search over
    // the patterns finds the first value whose code reaches each level.
    const auto bits_of = [](double d) { return std::bit_cast<std::uint64_t>(d); };
    const auto value_of = [](std::uint64_t u) { return std::bit_cast<double>(u); };
    threshold_[0] = 0.0;
    // lo carries over from code to code: encode() must not fall as x rises, so a higher code's
    // threshold cannot lie below the last one.
    std::uint64_t lo = bits_of(0.0);
    for (int code = 1; code <= 255; ++code) {
        std::uint64_t hi = bits_of(4.0);  // encodes past 255 in every profile
        while (lo < hi) {
            const std::uint64_t mid = lo + (hi - lo) / 2;
            if (truncated_code(profile, value_of(mid)) >= code) {
                hi = mid;
            } else {
                lo = mid + 1;
            }
        }
        threshold_[code] = value_of(lo);
    }
    // Sentinel for code 255: code_of compares with threshold_[c + 1], and no clamped value reaches
    // infinity.
    threshold_[256] = std::numeric_limits<double>::infinity();
    // code_of clamps to [kLowest, 1], so the lower end must give code 0 and the upper end 255.
    if (!(threshold_[1] > kLowest) || !(threshold_[255] <= 1.0)) {
        throw std::logic_error("encode thresholds outside the bucket range");
    }
    bucket_code_.resize(static_cast<std::size_t>(kBuckets));
    int code = 0;
    for (std::int64_t b = 0; b < kBuckets; ++b) {
        const double start = value_of(static_cast<std::uint64_t>(b + kBase) << kShift);
        const double next = value_of(static_cast<std::uint64_t>(b + kBase + 1) << kShift);
        while (code < 255 && start >= threshold_[code + 1]) ++code;
        // code_of adds at most 1 to the bucket's code, so a second threshold before the next
        // bucket would leave some codes one too low.
        if (code < 254 && threshold_[code + 2] < next) {
            throw std::logic_error("two encode thresholds in one bucket");
        }
        bucket_code_[static_cast<std::size_t>(b)] = code;
    }
    bucket_entry_.resize(bucket_code_.size());
    for (std::int64_t b = 0; b < kBuckets; ++b) {
        const std::uint64_t start = static_cast<std::uint64_t>(b + kBase) << kShift;
        const int c = bucket_code_[static_cast<std::size_t>(b)];
        std::int64_t offset = kWithinBucket;
        if (c < 255) {
            const std::uint64_t next_threshold = bits_of(threshold_[c + 1]);
            if ((next_threshold >> kShift) == (start >> kShift)) {
                // Storing one less lets a strict comparison count the threshold itself: 5 patterns
                // past the start is stored as 4, which offset 5 exceeds. Thresholds at or below
                // the start are already in c, so this is never negative.
                offset = static_cast<std::int64_t>(next_threshold - start) - 1;
            }
        }
        bucket_entry_[static_cast<std::size_t>(b)] =
            (static_cast<std::int64_t>(c) << kEntryCodeShift) | offset;
    }
}

const EncodeTable& EncodeTable::of(Profile profile) {
    // The order must follow the enumerators' values, which index the array.
    static const EncodeTable tables[3] = {
        EncodeTable(Profile::sRGB), EncodeTable(Profile::AdobeRGB), EncodeTable(Profile::ProPhoto)};
    return tables[static_cast<std::size_t>(profile)];
}

}  // namespace lumarix
