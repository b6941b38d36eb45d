// Makes the bundled sample pair: a veined marble-like reference and a plain,
// softly shaded target. Run: make-samples OUTPUT_FOLDER
#include <cmath>
#include <iostream>
#include <random>
#include <string>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

// One seeded generator feeds the vein field, then the reference's grain, then the target's, so
// adding, removing or reordering a draw changes everything drawn after it. Both images are
// complete before either is written. The exit status is 2 for a wrong argument count and 1 when a
// write fails.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: make-samples OUTPUT_FOLDER\n";
        return 2;
    }
    const std::string dir = argv[1];
    const int w = 480, h = 360;
    std::mt19937 gen(20261218);
    std::normal_distribution<float> noise(0.0f, 1.0f);

    // Reference: warm white marble with dark, branching veins.
    cv::Mat turbulence(h / 30, w / 30, CV_32F);
    for (int y = 0; y < turbulence.rows; ++y)
        for (int x = 0; x < turbulence.cols; ++x) turbulence.at<float>(y, x) = noise(gen);
    // Stretches the 12 by 16 grid to full size, so the noise varies over roughly 30 pixels instead
    // of per pixel.
    cv::resize(turbulence, turbulence, cv::Size(w, h), 0, 0, cv::INTER_CUBIC);
    cv::GaussianBlur(turbulence, turbulence, cv::Size(0, 0), 12.0);
    // Blurring flattens the field; rescaling fixes its range, so t below spans -2.5 to 2.5
    // whatever was drawn.
    cv::normalize(turbulence, turbulence, -1.0, 1.0, cv::NORM_MINMAX);
    cv::Mat ref(h, w, CV_8UC3);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const float t = turbulence.at<float>(y, x) * 2.5f;
            // Veins follow the sine's zero crossings: x and y give slanted parallel lines, which t
            // bends.
            const float vein = std::abs(std::sin((x * 0.9f + y * 0.45f) * 0.012f + t));
            // Darkening fades linearly: vein 0 gives 140, 0.04 gives 70, 0.08 or more gives 0.
            const float dark = vein < 0.08f ? 140.0f * (1.0f - vein / 0.08f) : 0.0f;
            const float base = 226.0f + 8.0f * noise(gen);
            // Clamps to 0..255, since strong grain can push base past 255.
            auto c = [](float v) { return cv::saturate_cast<uchar>(v); };
            // B, G, R
            ref.at<cv::Vec3b>(y, x) = {c(base - 18 - dark), c(base - 6 - dark * 0.95f),
                                       c(base - dark * 0.9f)};
        }
    }
    // Target: a plain grey-green surface with soft shading and fine grain.
    cv::Mat tgt(h, w, CV_8UC3);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Shading stays within 70 to 150 before grain.
            const float shade =
                110.0f + 40.0f * std::sin(x * 0.01f) * std::cos(y * 0.013f) + 3.0f * noise(gen);
            auto c = [](float v) { return cv::saturate_cast<uchar>(v); };
            tgt.at<cv::Vec3b>(y, x) = {c(shade - 10), c(shade + 8), c(shade)};
        }
    }
    // If the first write fails, the second is not tried; if only the second fails, the first file
    // remains.
    const bool ok = cv::imwrite(dir + "/reference_marble.png", ref) &&
                    cv::imwrite(dir + "/target_plain.png", tgt);
    if (!ok) {
        std::cerr << "make-samples: cannot write to " << dir << "\n";
        return 1;
    }
    return 0;
}
