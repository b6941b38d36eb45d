// The run over deep targets and to 16-bit results: the levels a 12-bit ramp
// keeps against a double-precision evaluation of the same match written here,
// the values a 16-bit result of an 8-bit image has beside its 8-bit result,
// and the same bits for every worker count and strip plan.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <set>
#include <tuple>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "colour/deep_image.hpp"
#include "matching/deep_run.hpp"
#include "matching/match_stats.hpp"
#include "matching/matching.hpp"
#include "support/match_params.hpp"
#include "support/test_images.hpp"

namespace lumarix {
namespace {

// sRGB and CIE Lab in double precision, from their published definitions.
namespace reference {

using Vec = std::array<double, 3>;
// Each row yields X, Y or Z from linear red, green and blue, so samples must come in that order.
// rgb_of inverts this same matrix, which keeps the two directions consistent to double rounding.
constexpr double kM[3][3] = {{0.4124564, 0.3575761, 0.1804375},
                             {0.2126729, 0.7151522, 0.0721750},
                             {0.0193339, 0.1191920, 0.9503041}};
// Each component is the sum of its row in kM, 0.4124564 + 0.3575761 + 0.1804375 = 0.95047 for X,
// so an equal red, green and blue comes out with a and b practically zero.
constexpr Vec kWhite = {0.95047, 1.0, 1.08883};

double decode(double c) {
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
double encode(double x) {
    return x <= 0.0031308 ? 12.92 * x : 1.055 * std::pow(x, 1.0 / 2.4) - 0.055;
}
// The two branches meet at the threshold: the cube root of 216/24389 is 6/29, and the line gives
// (8 + 16) / 116, the same value. The straight part keeps the slope finite near black.
double f(double t) {
    return t > 216.0 / 24389.0 ? std::cbrt(t) : (24389.0 / 27.0 * t + 16.0) / 116.0;
}
// Cubing u lets the branch be chosen with the threshold of f. At u = 6/29 the linear branch is
// taken and gives 216/24389 back; a negative u also lands there and gives a negative result, which
// rgb_of has to cut.
double f_inverse(double u) {
    return u * u * u > 216.0 / 24389.0 ? u * u * u : (116.0 * u - 16.0) / (24389.0 / 27.0);
}

Vec lab_of(Vec rgb) {
    Vec lin, t;
    for (int c = 0; c < 3; ++c) lin[c] = decode(rgb[c]);
    for (int r = 0; r < 3; ++r) {
        // The division by white comes before f, so that encoded white reaches t = 1 in all three
        // places and thus L = 100.
        t[r] = (kM[r][0] * lin[0] + kM[r][1] * lin[1] + kM[r][2] * lin[2]) / kWhite[r];
    }
    return {116.0 * f(t[1]) - 16.0, 500.0 * (f(t[0]) - f(t[1])), 200.0 * (f(t[1]) - f(t[2]))};
}

// Encoded samples in [0, 1], clipped.
Vec rgb_of(Vec lab) {
    // Lightness alone fixes f of Y, and a and b are offsets from it. L = 50 gives 66 / 116, about
    // 0.569, and a = 50 then adds 0.1 for X.
    const double fy = (lab[0] + 16.0) / 116.0;
    const Vec xyz = {kWhite[0] * f_inverse(fy + lab[1] / 500.0), f_inverse(fy),
                     kWhite[2] * f_inverse(fy - lab[2] / 200.0)};
    const cv::Matx33d m(kM[0][0], kM[0][1], kM[0][2], kM[1][0], kM[1][1], kM[1][2], kM[2][0],
                        kM[2][1], kM[2][2]);
    const cv::Vec3d lin = m.inv() * cv::Vec3d(xyz[0], xyz[1], xyz[2]);
    Vec out;
    // A moved colour may lie outside sRGB. Each channel is cut on its own, so a linear 1.2 ends at
    // 1.0 and a linear -0.1 at 0.0, with no regard to the hue this leaves.
    for (int c = 0; c < 3; ++c) out[c] = std::clamp(encode(std::max(lin[c], 0.0)), 0.0, 1.0);
    return out;
}

// Both members start at zero because moments_of adds into them directly.
struct Moments {
    Vec mean{}, deviation{};
};
// Takes two passes, since the deviations need the finished mean. The squares are divided by the
// count, not by the count less one: values 1 and 3 give mean 2 and deviation 1. An empty list
// leaves zeros.
Moments moments_of(const std::vector<Vec>& labs) {
    Moments m;
    for (const Vec& v : labs) {
        for (int c = 0; c < 3; ++c) m.mean[c] += v[c] / static_cast<double>(labs.size());
    }
    for (const Vec& v : labs) {
        for (int c = 0; c < 3; ++c) {
            m.deviation[c] += (v[c] - m.mean[c]) * (v[c] - m.mean[c]) / labs.size();
        }
    }
    for (double& d : m.deviation) d = std::sqrt(d);
    return m;
}

// The mean and deviation match of `target` (samples in [0, 1]) onto `ref`, as 16-bit samples.
std::vector<std::array<int, 3>> matched16(const std::vector<Vec>& ref,
                                          const std::vector<Vec>& target) {
    std::vector<Vec> ref_lab, target_lab;
    for (const Vec& v : ref) ref_lab.push_back(lab_of(v));
    for (const Vec& v : target) target_lab.push_back(lab_of(v));
    const Moments r = moments_of(ref_lab), t = moments_of(target_lab);
    std::vector<std::array<int, 3>> out;
    for (const Vec& v : target_lab) {
        Vec moved;
        for (int c = 0; c < 3; ++c) {
            // The target must vary in each Lab channel, because its deviation is the divisor. With
            // a reference of mean 50 and deviation 10 and a target of mean 40 and deviation 20,
            // the value 50 moves to 50 + 10 * 10 / 20 = 55.
            moved[c] = r.mean[c] + (v[c] - t.mean[c]) * r.deviation[c] / t.deviation[c];
        }
        const Vec rgb = rgb_of(moved);
        // Rounds to the nearest code and does not truncate: 0.5 becomes 32767.5 and then 32768.
        out.push_back({static_cast<int>(std::lround(rgb[0] * 65535.0)),
                       static_cast<int>(std::lround(rgb[1] * 65535.0)),
                       static_cast<int>(std::lround(rgb[2] * 65535.0))});
    }
    return out;
}

}  // namespace reference

// Pixels are listed row by row, an order the per-pixel comparison depends on when it walks the
// result with a running index. Any depth but 8-bit is read as 16-bit, so a float image must not be
// passed.
std::vector<reference::Vec> samples_of(const cv::Mat& m) {
    std::vector<reference::Vec> out;
    for (int y = 0; y < m.rows; ++y) {
        for (int x = 0; x < m.cols; ++x) {
            if (m.depth() == CV_8U) {
                const cv::Vec3b p = m.at<cv::Vec3b>(y, x);
                out.push_back({p[0] / 255.0, p[1] / 255.0, p[2] / 255.0});
            } else {
                const cv::Vec<std::uint16_t, 3> p = m.at<cv::Vec<std::uint16_t, 3>>(y, x);
                out.push_back({p[0] / 65535.0, p[1] / 65535.0, p[2] / 65535.0});
            }
        }
    }
    return out;
}

// Counts whole colours, not values of a channel. Sample has to agree with the depth of the image,
// since the row pointer is typed by it without a conversion.
template <class Sample>
std::size_t distinct_colours(const cv::Mat& m) {
    std::set<std::tuple<int, int, int>> seen;
    for (int y = 0; y < m.rows; ++y) {
        const Sample* row = m.ptr<Sample>(y);
        for (int x = 0; x < m.cols; ++x) seen.insert({row[3 * x], row[3 * x + 1], row[3 * x + 2]});
    }
    return seen.size();
}

// A 12-bit ramp held in 16 bits (samples 0 to 4080 in steps of 16), grey and
// tinted rows, on the way a 16-bit PNG of such data holds it.
DeepImage twelve_bit_ramp() {
    cv::Mat m(4, 256, CV_16UC3);
    for (int y = 0; y < m.rows; ++y) {
        for (int x = 0; x < m.cols; ++x) {
            // The last column holds 16 * 255 = 4080. As v is a multiple of 16, the quarters taken
            // below are exact: column 1 of row 1 is 16, 12, 4. Column 0 is black in all four rows,
            // so the 1024 pixels hold 1021 colours.
            const int v = 16 * x;
            m.at<cv::Vec<std::uint16_t, 3>>(y, x) = {static_cast<std::uint16_t>(v),
                                                     static_cast<std::uint16_t>(v * (4 - y) / 4),
                                                     static_cast<std::uint16_t>(v * y / 4)};
        }
    }
    return DeepImage::adopt(std::move(m));
}

// Grain and structure are zero because the reference evaluation has neither, and the method is set
// to the one matched16 computes.
MatchParams plain_match() {
    MatchParams p = test::params("sRGB", 0.0, 0.0);
    p.method = MatchMethod::mean_deviation;
    return p;
}

TEST(DeepRun, ATwelveBitRampKeepsTheLevelsOfAFullPrecisionMatch) {
    const RgbImage ref = test::veined_rgb(120, 160, 5);
    const DeepImage ramp = twelve_bit_ramp();
    // An image goes in the first place if it is 8-bit and in the second if it is deep; the other
    // place stays empty.
    const ImageSamples target{{}, ramp};
    const cv::Mat deep = process_samples(ImageSamples{ref, {}}, target, plain_match(), 16, 3);
    ASSERT_EQ(deep.type(), CV_16UC3);

    std::set<std::array<int, 3>> expected;
    // Collected in a set, so colours that fall together after rounding to 16 bits count once, just
    // as they do in the count of the run's result.
    for (const auto& px : reference::matched16(samples_of(ref.mat()), samples_of(ramp.mat()))) {
        expected.insert(px);
    }
    const std::size_t kept = distinct_colours<std::uint16_t>(deep);
    // The 8-bit reading of the same file: each sample cut to its high byte.
    cv::Mat cut(ramp.rows(), ramp.cols(), CV_8UC3);
    for (int y = 0; y < cut.rows; ++y) {
        for (int i = 0; i < 3 * cut.cols; ++i) {
            // Sixteen neighbouring ramp steps share a high byte: 0 to 240 all become 0, and 4080
            // becomes 15. This is the banding the deep path has to avoid.
            cut.ptr<std::uint8_t>(y)[i] = static_cast<std::uint8_t>(ramp.row16(y)[i] >> 8);
        }
    }
    const std::size_t cut_levels = distinct_colours<std::uint8_t>(
        process_multicore(ref, RgbImage::adopt(std::move(cut)), plain_match(), 3).mat());
    RecordProperty("reference_levels", static_cast<int>(expected.size()));
    RecordProperty("kept_levels", static_cast<int>(kept));
    RecordProperty("cut_levels", static_cast<int>(cut_levels));
    // The deep target to an 8-bit result: quantised once, it keeps more than the cut file.
    const std::size_t once = distinct_colours<std::uint8_t>(
        process_samples(ImageSamples{ref, {}}, target, plain_match(), 8, 3));
    RecordProperty("deep_to_8_bit_levels", static_cast<int>(once));
    EXPECT_GT(once, cut_levels);
    EXPECT_GE(static_cast<double>(kept), 0.9 * static_cast<double>(expected.size()))
        << kept << " of " << expected.size();
    // Guards the fixture itself. If the cut image kept most of the levels, the check above would
    // prove little about depth.
    EXPECT_LT(static_cast<double>(cut_levels), 0.25 * static_cast<double>(expected.size()))
        << "the fixture shows no banding when cut to 8 bits";
    // And each pixel near the reference's.
    const auto want = reference::matched16(samples_of(ref.mat()), samples_of(ramp.mat()));
    // Counts channels, not pixels. A difference of 64 is about a quarter of an 8-bit step, which
    // is 257 on this scale.
    int far = 0;
    for (int y = 0, i = 0; y < deep.rows; ++y) {
        for (int x = 0; x < deep.cols; ++x, ++i) {
            const auto got = deep.at<cv::Vec<std::uint16_t, 3>>(y, x);
            for (int c = 0; c < 3; ++c) far += std::abs(got[c] - want[i][c]) > 64;
        }
    }
    EXPECT_EQ(far, 0);
}

// Counts one channel at a time, so an 8-bit image can give at most 256 and a 16-bit one at most
// 65536.
std::size_t distinct_values(const cv::Mat& m, int channel) {
    std::set<int> seen;
    for (int y = 0; y < m.rows; ++y) {
        for (int x = 0; x < m.cols; ++x) {
            seen.insert(m.depth() == CV_8U ? m.at<cv::Vec3b>(y, x)[channel]
                                           : m.at<cv::Vec<std::uint16_t, 3>>(y, x)[channel]);
        }
    }
    return seen.size();
}

TEST(DeepRun, SixteenBitsOfAnEightBitImageComeFromTheFloatResult) {
    const RgbImage ref = test::veined_rgb(150, 200, 8);
    const RgbImage photo = test::veined_rgb(300, 400, 9);
    const MatchParams params = test::params("sRGB", 1.0, 2.0);
    const cv::Mat wide =
        process_samples(ImageSamples{ref, {}}, ImageSamples{photo, {}}, params, 16, 4);
    const RgbImage narrow = process_multicore(ref, photo, params, 4);
    ASSERT_EQ(wide.type(), CV_16UC3);
    // The same float values: the 8-bit code truncates what 16 bits round.
    int outside = 0;
    for (int y = 0; y < wide.rows; ++y) {
        for (int i = 0; i < 3 * wide.cols; ++i) {
            // 257 is 65535 / 255 and puts an 8-bit code on the 16-bit scale. Code 100 stands for
            // float values from 100 up to 101, which is 25700 to 25957; the check allows one more
            // at each end for rounding.
            const int low = 257 * narrow.row(y)[i], v = wide.ptr<std::uint16_t>(y)[i];
            outside += v < low - 1 || v > low + 258;
        }
    }
    EXPECT_EQ(outside, 0);
    for (int c = 0; c < 3; ++c) {
        const std::size_t deep = distinct_values(wide, c), flat = distinct_values(narrow.mat(), c);
        RecordProperty("channel_" + std::to_string(c) + "_values_16_and_8",
                       std::to_string(deep) + " " + std::to_string(flat));
        // Widening the finished 8-bit result would give equal counts, so the tenfold margin shows
        // that the 16-bit values were taken before quantising.
        EXPECT_GT(deep, 10 * flat) << "channel " << c << ": " << deep << " against " << flat;
    }
}

// The histogram method raises lightness by what the 8-bit way back truncates
// off; a 16-bit result, which rounds, is not raised. Read back as delivered,
// both have the same mean lightness (a target of many values: a palette is not
// raised).
TEST(DeepRun, TheHistogramMethodRaisesLightnessOnlyForTheTruncatingEightBits) {
    const RgbImage ref = test::veined_rgb(200, 150, 21);
    const RgbImage photo = test::random_rgb(300, 260, 22);
    MatchParams params = test::params("sRGB", 0.0, 0.0);
    params.method = MatchMethod::histogram;
    // Both results are read back through the same statistics, so a difference in the mean comes
    // from the delivered samples and not from the way they are measured.
    const auto lightness = [](const ImageSamples& image) {
        const MatchStats s = match_stats_of_samples(image, Profile::sRGB, {}, {}, 1);
        return s.sum[0] / static_cast<double>(s.pixels);
    };
    const cv::Mat wide =
        process_samples(ImageSamples{ref, {}}, ImageSamples{photo, {}}, params, 16, 4);
    const RgbImage narrow = process_multicore(ref, photo, params, 4);
    // Copying the cv::Mat copies its header and shares the pixels, which gives adopt a temporary
    // to take while wide stays const.
    const double of_wide = lightness(ImageSamples{{}, DeepImage::adopt(cv::Mat(wide))});
    const double of_narrow = lightness(ImageSamples{narrow, {}});
    // Truncation loses half an 8-bit step on average, roughly 0.2 of lightness for a grey. The
    // tolerance is a tenth of that, so a missing or doubled raise would show.
    EXPECT_NEAR(of_narrow, of_wide, 0.02);
}

TEST(DeepRun, TheSameBitsForEveryWorkerCountDepthAndEdge) {
    const RgbImage ref = test::veined_rgb(90, 120, 2);
    cv::Mat m16(700, 300, CV_16UC3), mf(700, 300, CV_32FC3);
    // The upper bound of randu is exclusive, so 65536 lets 65535 occur.
    cv::randu(m16, 0, 65536);
    cv::GaussianBlur(m16, m16, {0, 0}, 3.0);
    // Converted after the blur, so that both depths hold the same picture.
    m16.convertTo(mf, CV_32F, 1.0 / 65535.0);
    const DeepImage deep16 = DeepImage::adopt(m16.clone()), deepf = DeepImage::adopt(mf.clone());
    for (const EdgeMode edges : {EdgeMode::mirrored, EdgeMode::wrapped}) {
        for (const DeepImage& deep : {deep16, deepf}) {
            for (const int bits : {8, 16}) {
                const MatchParams params = test::params("AdobeRGB", 1.0, 2.0, edges);
                const ImageSamples target{{}, deep};
                // The run on one worker is the baseline; the others must equal it bit for bit,
                // with grain and structure on.
                const cv::Mat one = process_samples(ImageSamples{ref, {}}, target, params, bits, 1);
                for (const int workers : {2, 5, 16}) {
                    const cv::Mat many =
                        process_samples(ImageSamples{ref, {}}, target, params, bits, workers);
                    EXPECT_EQ(cv::norm(one, many, cv::NORM_INF), 0.0)
                        << workers << " workers, " << bits << " bits, float " << deep.is_float();
                }
            }
        }
    }
}

TEST(DeepRun, AFloatTargetOfSixteenBitValuesMatchesAsTheSixteenBitOne) {
    const RgbImage ref = test::veined_rgb(60, 80, 3);
    cv::Mat m16(50, 70, CV_16UC3), mf;
    cv::randu(m16, 0, 65536);
    // The float copy has to be made here, before adopt takes m16 over.
    m16.convertTo(mf, CV_32F, 1.0 / 65535.0);
    const MatchParams params = test::params("ProPhoto", 1.0, 2.0);
    const cv::Mat a = process_samples(
        ImageSamples{ref, {}}, ImageSamples{{}, DeepImage::adopt(std::move(m16))}, params, 16, 2);
    const cv::Mat b = process_samples(
        ImageSamples{ref, {}}, ImageSamples{{}, DeepImage::adopt(std::move(mf))}, params, 16, 2);
    // Most values of n / 65535 have no exact float, so the two runs may differ slightly; 8 is
    // about a thirtieth of an 8-bit step.
    EXPECT_LE(cv::norm(a, b, cv::NORM_INF), 8.0);
    // A result depth of 12 bits is refused with an exception and is not rounded to a neighbouring
    // depth.
    EXPECT_THROW(process_samples(ImageSamples{ref, {}}, ImageSamples{ref, {}}, params, 12, 2),
                 std::invalid_argument);
}

}  // namespace
}  // namespace lumarix
