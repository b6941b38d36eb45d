#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "colour/lab_conversion.hpp"
#include "colour/transfer_curves.hpp"
#include "export/formats.hpp"
#include "export/image_writing.hpp"
#include "matching/full_resolution.hpp"
#include "tests/support/test_images.hpp"
#include "tests/support/test_support.hpp"

namespace lumarix {
namespace {

namespace fs = std::filesystem;

struct Reading {
    int status = -1;
    std::string header;
    std::vector<std::array<double, 6>> pixels;  // R, G, B, L, a, b
};

// tools/independent-lab.py: Pillow reads the file and its profile, transicc converts.
Reading read_independently(const fs::path& file) {
    const std::string command = "/usr/bin/python3 " LUMARIX_SOURCE_DIR
                                "/tools/independent-lab.py '" +
                                file.string() + "' 2>/dev/null";
    Reading r;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return r;
    std::string out;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        out.append(buffer, n);
    const int status = ::pclose(pipe);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::istringstream lines(out);
    std::getline(lines, r.header);
    std::array<double, 6> p{};
    while (lines >> p[0] >> p[1] >> p[2] >> p[3] >> p[4] >> p[5]) r.pixels.push_back(p);
    return r;
}

// The engine's Lab of the numbers, relative to the white of the profile's own matrix: for sRGB
// and Adobe RGB that is D65, and this is rgb_to_lab itself (checked below); ProPhoto's matrix
// is of D50, while rgb_to_lab divides it by the one D65 white of all three (colour/profiles.hpp).
std::array<double, 3> engine_lab_own_white(Profile p, const double rgb[3]) {
    const Matrix3& m = rgb_to_xyz_matrix(p);
    double xyz[3], white[3];
    for (int i = 0; i < 3; ++i) {
        xyz[i] = white[i] = 0;
        for (int c = 0; c < 3; ++c) {
            xyz[i] += m[i][c] * decode_table(p)[static_cast<int>(rgb[c])];
            white[i] += m[i][c];
        }
    }
    const auto f = [](double t) {
        return t > kLabEpsilon ? std::cbrt(t) : (kLabKappa * t + 16.0) / 116.0;
    };
    const double fx = f(xyz[0] / white[0]), fy = f(xyz[1] / white[1]), fz = f(xyz[2] / white[2]);
    return {116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

double percentile(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(q * static_cast<double>(v.size())))];
}

// A saturated reference: every hue at full and half chroma, and greys.
RgbImage saturated_reference() {
    return test::make_rgb(48, 64, [](int y, int x) {
        const double h = x / 64.0 * 6.0;
        const int sector = static_cast<int>(h);
        const double f = h - sector;
        const double level = y < 16 ? 1.0 : y < 32 ? 0.5 : 0.0;
        double rgb[3];
        const double up = f, down = 1 - f;
        const double table[6][3] = {{1, up, 0},   {down, 1, 0}, {0, 1, up},
                                    {0, down, 1}, {up, 0, 1},   {1, 0, down}};
        for (int c = 0; c < 3; ++c) {
            rgb[c] =
                level > 0 ? table[sector][c] * 255 * level + (1 - level) * 60 : 255.0 * x / 63.0;
        }
        return cv::Vec3b(static_cast<uchar>(rgb[0]), static_cast<uchar>(rgb[1]),
                         static_cast<uchar>(rgb[2]));
    });
}

// The result of a match, written in every profile and every format that carries one, read back
// by Pillow and converted through its embedded profile by Little CMS's transicc: its Lab agrees
// with the engine's own Lab of the same numbers within ΔE76 0.5 for 99% of the pixels.
TEST(IndependentReading, ResultsThroughTheirEmbeddedProfileAgreeWithTheEngine) {
    const RgbImage reference = saturated_reference();
    const RgbImage target = test::veined_rgb(48, 64, 4);
    test::TempFolder folder;
    struct Carrier {
        std::string_view format;
        bool deep;
    };
    const Carrier carriers[] = {{kFormatPng, false},
                                {kFormatPng, true},
                                {kFormatJpeg, false},
                                {kFormatTiff, false},
                                {kFormatTiff, true}};
    for (const Profile p : {Profile::sRGB, Profile::AdobeRGB, Profile::ProPhoto}) {
        MatchParams params;
        params.profile = p;
        const RgbImage result = process_multicore(reference, target, params, 2);
        for (const Carrier& c : carriers) {
            const FormatRecord& record = format_at(c.format);
            const std::string what = std::string(profile_key(p)) + " " +
                                     std::string(type_name(record.type)) + (c.deep ? " 16" : " 8");
            const fs::path path = folder.path() / ("result" + std::string(record.ext));
            std::ostringstream console;
            write_image(result, path, record, c.deep, 95, console, 1, p);
            const Reading read = read_independently(path);
            if (read.status == 2) GTEST_SKIP() << "python3-pil or liblcms2-utils is not installed";
            ASSERT_EQ(read.status, 0) << what;
            ASSERT_EQ(read.pixels.size(), static_cast<std::size_t>(result.pixel_count())) << what;
            std::vector<double> own, literal;
            bool same_numbers = true;
            for (std::size_t i = 0; i < read.pixels.size(); ++i) {
                const auto& px = read.pixels[i];
                const int y = static_cast<int>(i) / result.cols(),
                          x = static_cast<int>(i) % result.cols();
                const double rgb[3] = {px[0], px[1], px[2]};
                for (int k = 0; k < 3; ++k) same_numbers &= result.row(y)[3 * x + k] == rgb[k];
                const std::array<double, 3> e = engine_lab_own_white(p, rgb);
                own.push_back(std::hypot(px[3] - e[0], px[4] - e[1], px[5] - e[2]));
                const RgbImage one = test::uniform_rgb(
                    1, 1,
                    cv::Vec3b(static_cast<uchar>(rgb[0]), static_cast<uchar>(rgb[1]),
                              static_cast<uchar>(rgb[2])));
                const LabImage l = rgb_to_lab(one, p);
                literal.push_back(std::hypot(px[3] - l.row(0, 0)[0], px[4] - l.row(1, 0)[0],
                                             px[5] - l.row(2, 0)[0]));
            }
            // Lossless files come back as the very numbers written.
            if (record.type != FileType::JPEG) {
                EXPECT_TRUE(same_numbers) << what;
            }
            const double p99 = percentile(own, 0.99);
            std::cout << what << " (" << read.header << "): ΔE76 against the engine p50 "
                      << percentile(own, 0.5) << ", p99 " << p99 << ", max " << percentile(own, 1.0)
                      << "; against rgb_to_lab as it is p50 " << percentile(literal, 0.5)
                      << ", p99 " << percentile(literal, 0.99) << "\n";
            EXPECT_LE(p99, 0.5) << what;
            if (p != Profile::ProPhoto) {
                EXPECT_LE(percentile(literal, 0.99), 0.5) << what;
            }
        }
    }
}

}  // namespace
}  // namespace lumarix
