#pragma once
// Comparing the two forms of a kernel, the x86-64 baseline and AVX2, value by
// value in one binary. They must agree to the bit; when they do not, the
// message says how many values differ, the largest difference and where it
// is, and the first differing index, each with both forms' values.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <type_traits>
#include <vector>

#include "colour/simd_clones.hpp"

namespace lumarix::test {

// Why the AVX2 forms chosen at run time cannot run here; empty when they can.
inline std::string why_no_avx2_kernels() {
#if LUMARIX_HAVE_AVX2_KERNELS
    if (!avx2_kernels()) {
        return "this processor has no AVX2: only the baseline forms run here, so there is no "
               "second form to compare";
    }
    return {};
#else
    return "this build has no AVX2 forms (LUMARIX_NO_TARGET_CLONES, or not GCC for x86-64): only "
           "the baseline forms exist, so there is no second form to compare";
#endif
}

// The same for the loops the loader picks a clone of.
inline std::string why_no_avx2_clones() {
#if LUMARIX_HAVE_SIMD_CLONES
    return why_no_avx2_kernels();
#else
    return "this build makes no AVX2 clones (the baseline build and the sanitizers' builds): the "
           "cloned loops run their baseline form alone, so there is no second form to compare";
#endif
}

}  // namespace lumarix::test

// Skips the test, saying why, where the processor or the build has no AVX2 form to run.
#define LUMARIX_SKIP_WITHOUT_AVX2_KERNELS()                                     \
    do {                                                                        \
        const std::string lumarix_why = ::lumarix::test::why_no_avx2_kernels(); \
        if (!lumarix_why.empty()) GTEST_SKIP() << lumarix_why;                  \
    } while (false)
#define LUMARIX_SKIP_WITHOUT_AVX2_CLONES()                                     \
    do {                                                                       \
        const std::string lumarix_why = ::lumarix::test::why_no_avx2_clones(); \
        if (!lumarix_why.empty()) GTEST_SKIP() << lumarix_why;                 \
    } while (false)

namespace lumarix::test {

namespace detail {

inline std::string shown(float v) {
    char text[48];
    std::snprintf(text, sizeof text, "%.9g [0x%08x]", static_cast<double>(v),
                  static_cast<unsigned>(std::bit_cast<std::uint32_t>(v)));
    return text;
}
inline std::string shown(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.17g [0x%016llx]", v,
                  static_cast<unsigned long long>(std::bit_cast<std::uint64_t>(v)));
    return text;
}
template <class T>
requires std::is_integral_v<T> std::string shown(T v) {
    return std::to_string(static_cast<long long>(v));
}

template <class T>
bool same(T x, T y) {
    if constexpr (std::is_same_v<T, float>) {
        return std::bit_cast<std::uint32_t>(x) == std::bit_cast<std::uint32_t>(y);
    } else if constexpr (std::is_same_v<T, double>) {
        return std::bit_cast<std::uint64_t>(x) == std::bit_cast<std::uint64_t>(y);
    } else {
        return x == y;
    }
}

// How far apart two values are; infinite when one is not a number, zero for
// the zeros of both signs (whose bits still differ).
template <class T>
double difference(T x, T y) {
    if constexpr (std::is_floating_point_v<T>) {
        if (std::isnan(x) || std::isnan(y)) return INFINITY;
        if (x == y) return 0.0;
        return std::fabs(static_cast<double>(x) - static_cast<double>(y));
    } else {
        return x > y ? static_cast<double>(x - y) : static_cast<double>(y - x);
    }
}

}  // namespace detail

// Whether baseline[0, n) and avx2[0, n) hold the same bits.
template <class T>
::testing::AssertionResult same_bits(const T* baseline, const T* avx2, std::size_t n) {
    std::size_t differing = 0, first = 0, largest_at = 0;
    double largest = -1.0;
    for (std::size_t i = 0; i < n; ++i) {
        if (detail::same(baseline[i], avx2[i])) continue;
        if (differing++ == 0) first = i;
        const double d = detail::difference(baseline[i], avx2[i]);
        if (d > largest) largest = d, largest_at = i;
    }
    if (differing == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << differing << " of " << n << " values differ; the largest difference is " << largest
           << ", at index " << largest_at << " (baseline " << detail::shown(baseline[largest_at])
           << ", AVX2 " << detail::shown(avx2[largest_at]) << "); the first is at index " << first
           << " (baseline " << detail::shown(baseline[first]) << ", AVX2 "
           << detail::shown(avx2[first]) << ")";
}

// n values `offset` elements into a buffer of their own, with guards past
// both ends that a kernel must leave as they were.
template <class T>
class GuardedRow {
  public:
    static constexpr int kGuard = 16;

    GuardedRow(int offset, int n, T sentinel)
        : values_(static_cast<std::size_t>(offset + n + kGuard), sentinel),
          offset_(offset),
          n_(n),
          sentinel_(sentinel) {}
    T* data() { return values_.data() + offset_; }
    const T* data() const { return values_.data() + offset_; }

    // Whether every value outside the n is still the sentinel.
    bool guards_kept() const {
        for (int i = 0; i < static_cast<int>(values_.size()); ++i) {
            const bool inside = i >= offset_ && i < offset_ + n_;
            if (!inside && !detail::same(values_[static_cast<std::size_t>(i)], sentinel_))
                return false;
        }
        return true;
    }

  private:
    std::vector<T> values_;
    int offset_, n_;
    T sentinel_;
};

// A not-a-number with a payload of its own, which no kernel makes.
inline float float_sentinel() {
    return std::bit_cast<float>(0x7FC0DEADu);
}

}  // namespace lumarix::test
