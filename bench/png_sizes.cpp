// The PNG file's size against OpenCV's imencode at level 6 (libpng, one zlib stream) on a table
// of images: small and large, smooth and photographic, noisy and flat, grey and colour, with and
// without alpha, 8 and 16 bits, and any 8-bit PNG or JPEG files named on the command line (each
// also enlarged to 3200 x 2400 with cubic interpolation). Prints one line per image.
//   png-sizes SOURCE_DIR [FILE...]

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "bench_images.hpp"
#include "export/pixel_rows.hpp"
#include "export/png_encoder.hpp"
#include "matching/full_resolution.hpp"

namespace lumarix {
namespace {

// Gives an empty image when the file cannot be read, and callers test for that. The test stands
// before cvtColor, which throws on empty input. IMREAD_COLOR makes the result 8-bit with three
// channels, so a 16-bit file loses precision here and an alpha channel is dropped.
cv::Mat read_rgb(const std::string& path) {
    const cv::Mat bgr = cv::imread(path, cv::IMREAD_COLOR);
    if (bgr.empty()) return {};
    cv::Mat rgb;
    cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
    return rgb;
}

// The two zeros are scale factors, which resize ignores when a size is given. The aspect ratio is
// not kept: the image is stretched to width x height.
cv::Mat enlarged(const cv::Mat& rgb, int width, int height) {
    cv::Mat big;
    cv::resize(rgb, big, cv::Size(width, height), 0, 0, cv::INTER_CUBIC);
    return big;
}

// Goes down to one channel and back, so the three channels hold equal values while the image still
// counts as colour for both encoders.
cv::Mat grey_rgb(const cv::Mat& rgb) {
    cv::Mat grey, out;
    cv::cvtColor(rgb, grey, cv::COLOR_RGB2GRAY);
    cv::cvtColor(grey, out, cv::COLOR_GRAY2RGB);
    return out;
}

// Adds an alpha that falls evenly from 255 in the top row to 0 in the bottom one. With 1200 rows,
// row 600 gets 255 - 153000 / 1199 = 255 - 127 = 128. The max() keeps a one-row image from
// dividing by zero.
cv::Mat with_alpha(const cv::Mat& rgb) {
    cv::Mat rgba;
    cv::cvtColor(rgb, rgba, cv::COLOR_RGB2RGBA);
    for (int y = 0; y < rgba.rows; ++y) {
        const auto a = static_cast<uchar>(255 - 255 * y / std::max(1, rgba.rows - 1));
        for (int x = 0; x < rgba.cols; ++x) rgba.at<cv::Vec4b>(y, x)[3] = a;
    }
    return rgba;
}

// Widens 8-bit samples to the full 16-bit range: 255 * 257 = 65535 and 128 * 257 = 32896, so both
// bytes of a sample are equal. convertTo takes just the depth from the type and leaves the channel
// count as it was.
cv::Mat deep(const cv::Mat& pixels) {
    cv::Mat d;
    pixels.convertTo(d, pixels.channels() == 4 ? CV_16UC4 : CV_16UC3, 257.0);
    return d;
}

// The upper bound of the fill is exclusive, so 256 lets samples reach 255. The fixed seed gives
// the same image in each run, which keeps sizes comparable between runs.
cv::Mat noise(int width, int height, int seed) {
    cv::Mat m(height, width, CV_8UC3);
    cv::RNG rng(static_cast<std::uint64_t>(seed));
    rng.fill(m, cv::RNG::UNIFORM, 0, 256);
    return m;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Encodes one image with both encoders and prints the sizes and ratios. Expects RGB or RGBA order
// and swaps to the BGR order that imencode takes. The swap is done before the clock starts, so it
// does not count against OpenCV.
void report(const std::string& name, const cv::Mat& pixels) {
    // An unreadable file named on the command line arrives here empty and gets no line.
    if (pixels.empty()) return;
    cv::Mat bgr;
    cv::cvtColor(pixels, bgr, pixels.channels() == 4 ? cv::COLOR_RGBA2BGRA : cv::COLOR_RGB2BGR);
    std::vector<std::uint8_t> theirs;
    auto start = std::chrono::steady_clock::now();
    cv::imencode(".png", bgr, theirs, {cv::IMWRITE_PNG_COMPRESSION, 6});
    const double their_time = seconds_since(start);
    start = std::chrono::steady_clock::now();
    // rows_of is evaluated inside the timed span, so its cost counts as part of our time.
    const std::vector<std::uint8_t> ours = encode_png(rows_of(pixels), 2);
    const double our_time = seconds_since(start);
    // Both ratios are ours over OpenCV's: a size ratio of 0.9000 means a file a tenth smaller, and
    // a time of 2.00 means twice as slow. The bits column tells apart the cases that share a name
    // at 8 and 16 bits.
    std::printf("%-44s %5d x %-5d %2d bits %d ch  OpenCV %10zu  ours %10zu  %.4f  time %.2f\n",
                name.c_str(), pixels.cols, pixels.rows, pixels.depth() == CV_16U ? 16 : 8,
                pixels.channels(), theirs.size(), ours.size(),
                static_cast<double>(ours.size()) / static_cast<double>(theirs.size()),
                our_time / their_time);
    // Shows each line as soon as its image is done, even when the output goes to a pipe or a file.
    std::fflush(stdout);
}

}  // namespace
}  // namespace lumarix

int main(int argc, char** argv) {
    using namespace lumarix;
    if (argc < 2) {
        std::fprintf(stderr, "usage: png-sizes SOURCE_DIR [FILE...]\n");
        return 2;
    }
    const std::string samples = std::string(argv[1]) + "/samples/";
    const cv::Mat target = read_rgb(samples + "target_plain.png");
    const cv::Mat reference = read_rgb(samples + "reference_marble.png");
    if (target.empty() || reference.empty()) {
        std::fprintf(stderr, "no samples/ under %s\n", argv[1]);
        return 1;
    }
    // Copying a cv::Mat shares its pixels, so clones are handed over and the originals stay
    // untouched for the cases below.
    const cv::Mat result = process_multicore(RgbImage::adopt(reference.clone()),
                                             RgbImage::adopt(target.clone()), MatchParams{}, 4)
                               .mat();
    const cv::Mat flat(1000, 1000, CV_8UC3, cv::Scalar(30, 120, 200));
    cv::Mat gradient(1000, 1500, CV_8UC3);
    for (int y = 0; y < gradient.rows; ++y) {
        for (int x = 0; x < gradient.cols; ++x) {
            // Each channel stays within a byte: the last column gives 1499 * 255 / 1500 = 254, and
            // the third channel peaks at (1499 + 999) / 10 = 249.
            gradient.at<cv::Vec3b>(y, x) =
                cv::Vec3b(static_cast<uchar>(x * 255 / 1500), static_cast<uchar>(y * 255 / 1000),
                          static_cast<uchar>((x + y) / 10));
        }
    }
    const cv::Mat textured = bench::textured_rgb(2000, 1500, 1).mat();
    // The images are given as functions so that each is built when its turn comes and released
    // after its report. The 8000 x 6000 one alone takes 144 MB.
    const std::vector<std::pair<std::string, std::function<cv::Mat()>>> cases = {
        {"samples result", [&] { return result; }},
        {"target cubic", [&] { return enlarged(target, 3200, 2400); }},
        {"target linear",
         [&] {
             cv::Mat big;
             cv::resize(target, big, cv::Size(3200, 2400), 0, 0, cv::INTER_LINEAR);
             return big;
         }},
        {"target", [&] { return target; }},
        {"reference", [&] { return reference; }},
        {"reference cubic", [&] { return enlarged(reference, 1280, 960); }},
        {"grey reference cubic", [&] { return grey_rgb(enlarged(reference, 1600, 1200)); }},
        {"textured (bench image kind)", [&] { return textured; }},
        {"grey textured", [&] { return grey_rgb(textured); }},
        {"bench image", [] { return bench::textured_rgb(8000, 6000, 1).mat(); }},
        {"noise", [] { return noise(640, 480, 5); }},
        {"flat", [&] { return flat; }},
        {"gradient", [&] { return gradient; }},
        {"alpha target cubic", [&] { return with_alpha(enlarged(target, 1600, 1200)); }},
        {"samples result", [&] { return deep(result); }},
        {"target cubic", [&] { return deep(enlarged(target, 1600, 1200)); }},
        {"textured", [&] { return deep(textured); }},
        {"noise", [] { return deep(noise(320, 240, 8)); }},
        {"flat", [&] { return deep(flat); }},
        {"alpha grey textured", [&] { return deep(with_alpha(grey_rgb(textured))); }},
    };
    for (const auto& [name, pixels] : cases) report(name, pixels());
    for (int i = 2; i < argc; ++i) {
        const cv::Mat rgb = read_rgb(argv[i]);
        report(argv[i], rgb);
        if (!rgb.empty()) report(std::string(argv[i]) + " cubic", enlarged(rgb, 3200, 2400));
    }
    return 0;
}
