// lumarix-match with its image on standard output or standard error, and inputs that make a
// library print warnings or that our reader refuses: the image stream holds the image alone,
// and the person sees only our own lines.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "match_folder.hpp"

namespace lumarix {
namespace {

using Bytes = std::vector<std::uint8_t>;

std::uint32_t crc32(const std::uint8_t* p, std::size_t n) {
    std::uint32_t c = 0xffffffffu;
    for (std::size_t i = 0; i < n; ++i) {
        c ^= p[i];
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
    }
    return ~c;
}

void put32(Bytes& b, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<std::uint8_t>(v >> s));
}

// A PNG of `bgr` with `count` tEXt chunks before its end: more than libpng's cache of ancillary
// chunks, so that libpng warns as it reads them.
Bytes png_with_texts(const cv::Mat& bgr, int count) {
    Bytes png;
    EXPECT_TRUE(cv::imencode(".png", bgr, png));
    const Bytes end(png.end() - 12, png.end());
    png.resize(png.size() - 12);
    const std::string text = "Comment";
    for (int i = 0; i < count; ++i) {
        Bytes chunk = {'t', 'E', 'X', 't'};
        chunk.insert(chunk.end(), text.begin(), text.end());
        chunk.push_back(0);
        chunk.push_back('x');
        put32(png, static_cast<std::uint32_t>(chunk.size() - 4));
        png.insert(png.end(), chunk.begin(), chunk.end());
        put32(png, crc32(chunk.data(), chunk.size()));
    }
    png.insert(png.end(), end.begin(), end.end());
    return png;
}

// A JPEG with bytes that belong to no marker before its start of scan.
Bytes jpeg_with_extraneous_bytes(const cv::Mat& bgr) {
    Bytes jpeg;
    EXPECT_TRUE(cv::imencode(".jpg", bgr, jpeg));
    for (std::size_t i = 2; i + 1 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xff && jpeg[i + 1] == 0xda) {
            const Bytes junk = {0x12, 0x34, 0x56};
            jpeg.insert(jpeg.begin() + static_cast<long>(i), junk.begin(), junk.end());
            break;
        }
    }
    return jpeg;
}

class StandardStreams : public test::MatchFolderTest {
  protected:
    void save(const std::string& name, const Bytes& bytes) const {
        std::ofstream out(path(name), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }
    std::string text(const std::string& name) const {
        std::ifstream in(path(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Runs lumarix-match with the shell redirections `streams`; returns its exit status.
    int run(const std::string& args, const std::string& streams) const {
        const std::string cmd = std::string(LUMARIX_MATCH_PATH) + " " + args + " " + streams;
        const int raw = std::system(cmd.c_str());
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }
};

TEST_F(StandardStreams, TheImageStreamHoldsOnlyTheImage) {
    cv::Mat bgr(40, 56, CV_8UC3);
    cv::randu(bgr, 0, 256);
    cv::GaussianBlur(bgr, bgr, cv::Size(5, 5), 2.0);
    save("texts.png", png_with_texts(bgr, 1200));
    save("extraneous.jpg", jpeg_with_extraneous_bytes(bgr));
    const std::string ref = "-r " + path("ref.png") + " ";
    // The result of the PNG written to a file, to compare the streamed one with.
    ASSERT_EQ(
        run(ref + "-o " + path("expected.png") + " " + path("texts.png"), ">/dev/null 2>/dev/null"),
        0);
    const std::string expected = text("expected.png");
    ASSERT_FALSE(expected.empty());
    struct Stream {
        const char* output;
        int descriptor;
    };
    const std::array<Stream, 2> streams = {Stream{"/dev/stdout", 1}, Stream{"/dev/stderr", 2}};
    for (const Stream& s : streams) {
        SCOPED_TRACE(s.output);
        std::string out = "-o ";
        out.append(s.output).append(" ");
        // The image into image.png, whatever else is printed into lines.txt.
        const std::string redirect = std::to_string(s.descriptor) + ">" + path("image.png") + " " +
                                     std::to_string(3 - s.descriptor) + ">" + path("lines.txt");
        EXPECT_EQ(run(ref + out + path("texts.png"), redirect), 0) << text("lines.txt");
        EXPECT_EQ(text("image.png"), expected) << text("lines.txt");

        EXPECT_EQ(run(ref + out + path("extraneous.jpg"), redirect), 1);
        EXPECT_EQ(text("image.png"), "");
        const std::string lines = text("lines.txt");
        EXPECT_NE(lines.find("extraneous.jpg: the JPEG data is damaged\n"), std::string::npos)
            << lines;
        EXPECT_EQ(lines.find("Corrupt"), std::string::npos) << lines;
        EXPECT_EQ(lines.find("WARN"), std::string::npos) << lines;
    }
}

// A damaged input is told in one line of ours, without the lines a library prints of its own
// (OpenCV on a BMP cut short, libjpeg on corrupt data).
TEST_F(StandardStreams, ADamagedInputIsOneLineOfOurs) {
    cv::Mat bgr(40, 56, CV_8UC3);
    cv::randu(bgr, 0, 256);
    Bytes bmp;
    ASSERT_TRUE(cv::imencode(".bmp", bgr, bmp));
    bmp.resize(bmp.size() / 2);
    save("cut.bmp", bmp);
    save("extraneous.jpg", jpeg_with_extraneous_bytes(bgr));
    for (const char* name : {"cut.bmp", "extraneous.jpg"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(run("-r " + path("ref.png") + " -o " + path("out.png") + " " + path(name),
                      ">/dev/null 2>" + path("lines.txt")),
                  1);
        const std::string lines = text("lines.txt");
        EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 1) << lines;
        EXPECT_EQ(lines.rfind("lumarix-match: " + path(name) + ": ", 0), 0u) << lines;
    }
}

}  // namespace
}  // namespace lumarix
