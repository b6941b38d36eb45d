/*
 * Gives a target image the colour statistics of a reference, one whole-array operation at a time.
 * Pixels are decoded to linear light, taken through XYZ to Lab planes, shifted and scaled in
 * match, then converted back to 8 bits. The full run measures both whole images before it splits
 * the target into strips, since statistics taken per strip would match each strip differently and
 * leave seams. The preview sends the downscaled target through the same steps in one piece.
 */
#include "array_pipeline.hpp"

#include <algorithm>
#include <array>
#include <functional>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "matching/preview.hpp"
#include "matching/strip_plan.hpp"
#include "parallel/task_pool.hpp"

namespace lumarix::bench {
namespace {

using Planes = std::array<cv::Mat, 3>;  // CV_32F L, a, b

struct Stats {
    double mean[3], deviation[3];
};

// where(mask, a, b), element-wise.
cv::Mat where(const cv::Mat& mask, const cv::Mat& a, const cv::Mat& b) {
    // Copying a cv::Mat shares its pixels, so without the clone the masked copy would overwrite
    // the caller's b. Both alternatives are already computed for every element; the mask only
    // selects.
    cv::Mat out = b.clone();
    a.copyTo(out, mask);
    return out;
}

cv::Mat power(const cv::Mat& m, double p) {
    cv::Mat out;
    cv::pow(m, p, out);
    return out;
}

// Decode and encode work on single-channel views: an array expression with a
// scalar would otherwise touch the first channel alone.
cv::Mat decode(const cv::Mat& code8, Profile profile) {
    cv::Mat c;
    code8.reshape(1).convertTo(c, CV_64F);
    c = c / 255.0;
    switch (profile) {
        case Profile::sRGB:
            // Code 10 is 0.0392 and takes the linear piece, while code 11 is 0.0431 and takes the
            // power.
            return where(c <= 0.04045, c / 12.92, power((c + 0.055) / 1.055, 2.4));
        case Profile::AdobeRGB:
            return power(c, 2.19921875);
        case Profile::ProPhoto:
            return where(c <= 0.03125, c / 16.0, power(c, 1.8));
    }
    return c;
}

cv::Mat encode(const cv::Mat& linear3, Profile profile) {
    const cv::Mat linear = linear3.reshape(1);
    cv::Mat v;
    switch (profile) {
        case Profile::sRGB:
            v = where(linear <= 0.0031308, linear * 12.92,
                      power(linear, 0.4166666666666667) * 1.055 - 0.055);
            break;
        case Profile::AdobeRGB:
            v = power(linear, 0.4547069271758437);
            break;
        case Profile::ProPhoto:
            v = where(linear <= 0.001953, linear * 16.0, power(linear, 0.5555555555555556));
            break;
    }
    // The clamp must come before the cast to uchar in lab_to_rgb, which is undefined for a float
    // outside that range.
    cv::Mat code = cv::min(cv::max(v * 255.0, 0.0), 255.0);
    code.convertTo(code, CV_32F);
    return code.reshape(3);
}

cv::Mat lab_f(const cv::Mat& t) {
    cv::Mat root = power(cv::abs(t), 1.0 / 3.0);  // t > epsilon wherever it is used
    return where(t > kLabEpsilon, root, (t * kLabKappa + 16.0) / 116.0);
}

cv::Mat lab_g(const cv::Mat& t) {
    const cv::Mat cube = t.mul(t).mul(t);
    // The threshold applies to the cube, not to t. For t = 0.2 the cube is 0.008, so the linear
    // piece gives (23.2 - 16) / 903.3 = 0.00797.
    return where(cube > 0.008856f, cube, (t * 116.0f - 16.0f) / 903.3f);
}

cv::Mat transform(const cv::Mat& three, const Matrix3& m) {
    cv::Mat mx(3, 3, CV_64F), out;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) mx.at<double>(i, j) = m[i][j];
    cv::transform(three, out, mx);
    return out;
}

Planes rgb_to_lab(const cv::Mat& rgb, Profile profile) {
    // decode returns a single-channel view, so the three channels are regrouped before the matrix
    // is applied per pixel.
    cv::Mat xyz = transform(decode(rgb, profile).reshape(3), rgb_to_xyz_matrix(profile));
    cv::Mat ch[3];
    cv::split(xyz, ch);
    // Dividing by the white point makes all three ratios 1 for white, which gives L = 100 and a =
    // b = 0.
    const cv::Mat fx = lab_f(ch[0] / kWhiteX), fy = lab_f(ch[1] / kWhiteY),
                  fz = lab_f(ch[2] / kWhiteZ);
    Planes lab;
    cv::Mat(fy * 116.0 - 16.0).convertTo(lab[0], CV_32F);
    cv::Mat((fx - fy) * 500.0).convertTo(lab[1], CV_32F);
    cv::Mat((fy - fz) * 200.0).convertTo(lab[2], CV_32F);
    return lab;
}

cv::Mat lab_to_rgb(const Planes& lab, Profile profile) {
    const cv::Mat fy = (lab[0] + 16.0f) / 116.0f;
    const cv::Mat fx = lab[1] / 500.0f + fy;
    const cv::Mat fz = fy - lab[2] / 200.0f;
    cv::Mat xyz32, xyz;
    cv::merge(std::vector<cv::Mat>{lab_g(fx) * static_cast<float>(kWhiteX), lab_g(fy),
                                   lab_g(fz) * static_cast<float>(kWhiteZ)},
              xyz32);
    xyz32.convertTo(xyz, CV_64F);
    // Colours outside the profile's gamut come out negative here and are cut to zero before encode
    // raises them to a power.
    const cv::Mat linear = cv::max(transform(xyz, xyz_to_rgb_matrix(profile)), 0.0);
    const cv::Mat code = encode(linear, profile);
    // Truncation toward zero, as an array library's cast to 8 bits does.
    cv::Mat out(code.size(), CV_8UC3);
    // forEach may run on several threads; each call writes only the pixel at its own position, so
    // no lock is needed.
    code.forEach<cv::Vec3f>([&out](const cv::Vec3f& v, const int* at) {
        out.at<cv::Vec3b>(at[0], at[1]) =
            cv::Vec3b(static_cast<uchar>(v[0]), static_cast<uchar>(v[1]), static_cast<uchar>(v[2]));
    });
    return out;
}

Stats stats_of(const Planes& lab) {
    Stats s{};
    for (int c = 0; c < 3; ++c) {
        cv::Scalar mean, dev;
        cv::meanStdDev(lab[c], mean, dev);
        s.mean[c] = static_cast<float>(mean[0]);
        s.deviation[c] = static_cast<float>(dev[0]) + 1e-07f;
    }
    return s;
}

Planes match(const Planes& lab, const Stats& ref, const Stats& tgt, double grain,
             double structure) {
    Planes out;
    for (int c = 0; c < 3; ++c) {
        // With the term already added in stats_of, a flat target still has a nonzero divisor.
        // Example: target mean 40 and deviation 10, reference mean 60 and deviation 5, turn 50
        // into 10 * 0.5 + 60 = 65.
        const float ratio =
            static_cast<float>(ref.deviation[c]) / (static_cast<float>(tgt.deviation[c]) + 1e-07f);
        out[c] =
            (lab[c] - static_cast<float>(tgt.mean[c])) * ratio + static_cast<float>(ref.mean[c]);
    }
    if (grain > 0.01) {
        cv::Mat l;
        out[0].convertTo(l, CV_64F);
        // Grain darkens shadows: the mask is 1 at L = 0 and fades to 0 at L = 60. With grain 1, L
        // = 30 has mask 0.5 and drops by 12.5 to 17.5.
        const cv::Mat mask = cv::min(cv::max((60.0 - l) / 60.0, 0.0), 1.0);
        cv::Mat(cv::min(cv::max(l - mask * (grain * 25.0), 0.0), 100.0)).convertTo(out[0], CV_32F);
    }
    if (structure > 0.01) {
        cv::Mat coarse, fine;
        // The 81-wide kernel reaches 40 rows each way, which sets the context rows in
        // array_full_run; a wider kernel needs more of them there.
        cv::GaussianBlur(out[0], coarse, cv::Size(81, 81), 20.0, 20.0);
        cv::GaussianBlur(out[0], fine, cv::Size(5, 5), 1.5, 1.5);
        // Both differences are taken from the same lightness, after the grain step, so neither
        // boost feeds the other.
        const cv::Mat boosted = out[0] + (out[0] - coarse) * static_cast<float>(structure * 0.6) +
                                (out[0] - fine) * static_cast<float>(structure * 0.3);
        out[0] = cv::min(cv::max(boosted, 0.0f), 100.0f);
    }
    return out;
}

}  // namespace

RgbImage array_full_run(const RgbImage& reference, const RgbImage& target, Profile profile,
                        double grain, double structure, int workers) {
    const Stats ref = stats_of(rgb_to_lab(reference.mat(), profile));
    const Stats tgt = stats_of(rgb_to_lab(target.mat(), profile));
    const std::vector<StripSpan> plan = plan_strips(target.rows(), workers);
    cv::Mat result(target.rows(), target.cols(), CV_8UC3);
    std::vector<std::function<void()>> tasks;
    for (const StripSpan& s : plan) {
        // The strip is captured by value because the loop variable ends with its iteration. The
        // rest is captured by reference, so the pool must finish every task before this function
        // returns.
        tasks.emplace_back([&, s] {
            // A strip of 50 rows from row 100 in a tall image reads rows 60 to 189, and only rows
            // 40 to 89 of that output are copied back. Strips therefore write separate rows of
            // result.
            const int top = std::max(0, s.first_row - 40);
            const int bottom = std::min(target.rows(), s.first_row + s.row_count + 40);
            const cv::Mat rows = target.mat().rowRange(top, bottom).clone();  // the task's copy
            const cv::Mat rgb =
                lab_to_rgb(match(rgb_to_lab(rows, profile), ref, tgt, grain, structure), profile);
            rgb.rowRange(s.first_row - top, s.first_row - top + s.row_count)
                .copyTo(result.rowRange(s.first_row, s.first_row + s.row_count));
        });
    }
    run_task_pool(tasks);
    return RgbImage::adopt(std::move(result));
}

RgbImage array_preview(const RgbImage& reference, const RgbImage& target, Profile profile,
                       double grain, double structure, int preview_size) {
    const PreviewImages images = preview_images(reference, target, preview_size);
    // Kept in a variable because it serves both the statistics and the matching, so the target is
    // converted once.
    const Planes lab = rgb_to_lab(images.target.mat(), profile);
    const Stats ref = stats_of(rgb_to_lab(images.reference.mat(), profile));
    return RgbImage::adopt(lab_to_rgb(match(lab, ref, stats_of(lab), grain, structure), profile));
}

}  // namespace lumarix::bench
