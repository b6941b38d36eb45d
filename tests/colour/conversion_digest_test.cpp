// Digests of both conversions over every 8-bit colour, taken once and checked
// in every build: the release build with its vector kernels and the build
// without them must give these bits, and so must any faster kernel.
//
// The way back starts from the Lab values of every colour, which land within a
// few millionths of a code boundary about a third of the time, so a kernel that
// rounds a single step differently shows here. Under the sanitizers, whose
// builds run many times slower, every sixteenth row of colours is checked.

#include <gtest/gtest.h>

#include <limits>

#include "colour/colour.hpp"
#include "support/digest.hpp"

namespace lumarix {
namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kEveryColour = false;
#else
constexpr bool kEveryColour = true;
#endif

// Row y holds the 4096 colours from y * 4096 on, as 0xRRGGBB.
RgbImage colour_rows(int first, int step) {
    const int rows = (4096 - first + step - 1) / step;
    cv::Mat m(rows, 4096, CV_8UC3);
    for (int i = 0; i < rows; ++i) {
        const int y = first + i * step;
        for (int x = 0; x < 4096; ++x) {
            const int v = y * 4096 + x;
            m.at<cv::Vec3b>(i, x) = cv::Vec3b(static_cast<uchar>(v >> 16),
                                              static_cast<uchar>(v >> 8), static_cast<uchar>(v));
        }
    }
    return RgbImage::adopt(std::move(m));
}

struct Digests {
    test::Digest lab, rgb;
};

void add_rows(const LabImage& lab, const RgbImage& back, int begin, int end, int step, Digests& d) {
    for (int y = begin; y < end; y += step) {
        for (int c = 0; c < 3; ++c) d.lab.add(lab.row(c, y), sizeof(float) * lab.cols());
        d.rgb.add(back.row(y), static_cast<std::size_t>(back.cols()) * 3);
    }
}

TEST(ConversionDigests, EveryColourThereAndBack) {
    struct Case {
        const char* cs;
        std::uint64_t lab, rgb;                  // every colour
        std::uint64_t sampled_lab, sampled_rgb;  // rows 0, 16, 32, ...
    };
    const Case cases[] = {
        {"sRGB", 0x3cf6f460c1299fe3, 0x19ee15ddbf956881, 0xcccddbce10d3bd71, 0x1cad87caa872c16b},
        {"AdobeRGB", 0xf5e90410aa6f53bf, 0x44601c407345fff7, 0x2e2db65c630adb8a,
         0x74430014c0035c10},
        {"ProPhoto", 0xa7d5546d689d21e7, 0xac394a50259b2aa9, 0xae7d7a85d007540a,
         0x872f3855fe89e91c},
    };
    for (const Case& c : cases) {
        Digests every, sampled;
        const int step = kEveryColour ? 1 : 16;
        for (int first = 0; first < 4096; first += 256) {  // 256 rows at a time
            const RgbImage rows = colour_rows(first, step);
            const int count = rows.rows() < 256 / step ? rows.rows() : 256 / step;
            const RgbImage part = rows.row_range(0, count);
            const LabImage lab = rgb_to_lab(part, c.cs);
            const RgbImage back = lab_to_rgb(lab, c.cs);
            if (kEveryColour) add_rows(lab, back, 0, count, 1, every);
            add_rows(lab, back, 0, count, 16 / step, sampled);
        }
        if (kEveryColour) {
            EXPECT_EQ(test::hex(every.lab.value()), test::hex(c.lab)) << c.cs << " to Lab";
            EXPECT_EQ(test::hex(every.rgb.value()), test::hex(c.rgb)) << c.cs << " and back";
        }
        EXPECT_EQ(test::hex(sampled.lab.value()), test::hex(c.sampled_lab)) << c.cs << " to Lab";
        EXPECT_EQ(test::hex(sampled.rgb.value()), test::hex(c.sampled_rgb)) << c.cs << " and back";
    }
}

// Lab values anywhere, as the transfer can leave them: far outside every
// gamut, and not-a-number, infinities, zeros of both signs and tiny values.
TEST(ConversionDigests, LabValuesOfAnyRange) {
    constexpr int kRows = 512, kCols = 1024;
    cv::Mat planes[3];
    for (cv::Mat& p : planes) p.create(kRows, kCols, CV_32FC1);
    const float specials[] = {std::numeric_limits<float>::quiet_NaN(),
                              std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(),
                              0.0f,
                              -0.0f,
                              1e-30f,
                              std::numeric_limits<float>::denorm_min(),
                              3e38f,
                              -3e38f};
    for (int y = 0; y < kRows; ++y) {
        for (int x = 0; x < kCols; ++x) {
            const std::uint32_t h = test::mix(static_cast<std::uint32_t>(y * kCols + x));
            const float u = static_cast<float>(h & 0xFFFF) / 65535.0f;
            const float v = static_cast<float>(h >> 16) / 65535.0f;
            float L = -30.0f + 160.0f * u, a = -250.0f + 500.0f * v,
                  b = -250.0f + 500.0f * (u * v * 3.7f - static_cast<float>(int(u * v * 3.7f)));
            if (h % 61u == 0) L = specials[(h >> 8) % 9u];
            if (h % 67u == 0) a = specials[(h >> 12) % 9u];
            if (h % 71u == 0) b = specials[(h >> 16) % 9u];
            planes[0].at<float>(y, x) = L;
            planes[1].at<float>(y, x) = a;
            planes[2].at<float>(y, x) = b;
        }
    }
    const LabImage lab(std::move(planes[0]), std::move(planes[1]), std::move(planes[2]));
    const std::pair<const char*, std::uint64_t> cases[] = {{"sRGB", 0xb0015f354a931fa4},
                                                           {"AdobeRGB", 0xc2e10cb5cc4f991c},
                                                           {"ProPhoto", 0x22b03ea08af82c6c}};
    for (auto [cs, digest] : cases) {
        EXPECT_EQ(test::hex(test::digest_of(lab_to_rgb(lab, cs))), test::hex(digest)) << cs;
    }
}

}  // namespace
}  // namespace lumarix
