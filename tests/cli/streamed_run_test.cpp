// The run that streams a PNG target into a PNG file against the run that does each step in turn:
// the same file for every setting and worker count, and the same care with the files.
#include <gtest/gtest.h>
#include <libdeflate.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>

#include "cli/image_files.hpp"
#include "cli/streamed_png_run.hpp"
#include "export/image_encoding.hpp"
#include "match_folder.hpp"
#include "matching/full_resolution.hpp"

namespace lumarix {
namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> bytes_of(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void put(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// Big enough for several strips and several deflated chunks of the result.
constexpr int kRows = 700, kCols = 1000;

class StreamedRun : public test::MatchFolderTest {
  protected:
    void SetUp() override {
        test::MatchFolderTest::SetUp();
        target_ = test::veined_rgb(kRows, kCols, 5);
        reference_ = test::veined_rgb(90, 120, 6);
        // Our encoder's file (cut by flushes, read part after part) and OpenCV's (one stream).
        put(path("ours.png"), encode_8bit(target_, FileType::PNG, 95, 3));
        std::vector<std::uint8_t> theirs;
        ASSERT_TRUE(cv::imencode(".png", target_.mat(), theirs));
        put(path("opencv.png"), theirs);
    }

    // The file of the run that reads, matches and writes in turn.
    std::vector<std::uint8_t> usual_file(const std::string& target, const MatchParams& params) {
        const RgbImage image = cli::read_image(path(target), params.profile, 2);
        const RgbImage result = process_multicore(reference_, image, params, 2);
        return encode_8bit(result, FileType::PNG, 95, 2, params.profile);
    }

    RgbImage target_, reference_;
};

struct Setting {
    const char* name;
    std::function<void(MatchParams&)> change;
};

TEST_F(StreamedRun, WritesTheUsualRunsFileForEverySettingAndWorkerCount) {
    const Setting settings[] = {
        {"defaults", [](MatchParams&) {}},
        {"grain and strong structure",
         [](MatchParams& p) {
             p.grain = 1.2;
             p.structure = 3.0;
         }},
        {"no structure", [](MatchParams& p) { p.structure = 0.0; }},
        {"linear", [](MatchParams& p) { p.method = MatchMethod::linear; }},
        {"histogram", [](MatchParams& p) { p.method = MatchMethod::histogram; }},
        {"ProPhoto", [](MatchParams& p) { p.profile = Profile::ProPhoto; }},
        {"target region",
         [](MatchParams& p) {
             p.target_area.region = PixelRect{100, 250, 600, 300};
         }},
        {"target mask",
         [](MatchParams& p) {
             auto mask = std::make_shared<cv::Mat>(kRows, kCols, CV_8UC1, cv::Scalar(0));
             (*mask)(cv::Rect(0, 500, kCols, 150)).setTo(255);
             p.target_area.mask = mask;
         }},
        {"wrapped edges", [](MatchParams& p) { p.edges = EdgeMode::wrapped; }},
        {"gamut fit and half strength",
         [](MatchParams& p) {
             p.gamut = GamutHandling::fit;
             p.strength = 0.5;
         }},
    };
    for (const char* target : {"ours.png", "opencv.png"}) {
        for (const Setting& setting : settings) {
            MatchParams params;
            setting.change(params);
            const std::vector<std::uint8_t> usual = usual_file(target, params);
            for (const int workers : {1, 2, 3, 8}) {
                SCOPED_TRACE(std::string(target) + ", " + setting.name + ", " +
                             std::to_string(workers) + " workers");
                const std::string out = path("out.png");
                fs::remove(out);
                std::string note = "none";
                const std::optional<cli::StreamedRun> run = cli::match_png_streamed(
                    path(target), out, params, {&reference_, nullptr, nullptr}, workers,
                    [&](const std::string& said) { note = said; }, "");
                ASSERT_TRUE(run.has_value());
                EXPECT_EQ(note, "");
                EXPECT_TRUE(bytes_of(out) == usual);
            }
        }
    }
}

TEST_F(StreamedRun, TakesTheStatisticsGivenInsteadOfTheTargetsWhenPooled) {
    const MatchParams params;
    const MatchStats reference_stats = match_stats_of_rgb(
        reference_, params.profile, params.reference_area, stats_needed(params.method), 2);
    // Another image's statistics stand for the target's, as pooling gives them.
    const RgbImage other = test::veined_rgb(300, 200, 9);
    const MatchStats pooled =
        match_stats_of_rgb(other, params.profile, {}, stats_needed(params.method), 2);
    const std::vector<std::uint8_t> usual =
        encode_8bit(process_with_stats(reference_stats, pooled, target_, params, 2), FileType::PNG,
                    95, 2, params.profile);
    for (const int workers : {1, 4}) {
        ASSERT_TRUE(cli::match_png_streamed(
            path("ours.png"), path("out.png"), params, {nullptr, &reference_stats, &pooled},
            workers, [](const std::string&) {}, ""));
        EXPECT_TRUE(bytes_of(path("out.png")) == usual) << workers;
    }
}

// Targets the streaming run leaves to the usual run, writing nothing.
TEST_F(StreamedRun, LeavesOtherFilesToTheUsualRun) {
    std::vector<std::uint8_t> grey;
    cv::Mat one_channel(40, 30, CV_8UC1, cv::Scalar(90));
    ASSERT_TRUE(cv::imencode(".png", one_channel, grey));
    put(path("grey.png"), grey);
    std::vector<std::uint8_t> jpeg;
    ASSERT_TRUE(cv::imencode(".jpg", target_.mat(), jpeg));
    put(path("photo.png"), jpeg);  // JPEG bytes under a PNG name
    // Damaged after its header and chunk checks: the data inflates wrong part way.
    std::vector<std::uint8_t> damaged = bytes_of(path("ours.png"));
    damaged[damaged.size() - 200] ^= 0x55;
    // The chunk's CRC made right again, so that only the inflating finds the damage.
    std::size_t at = 8;
    for (;;) {
        const std::uint32_t length = (std::uint32_t{damaged[at]} << 24) |
                                     (std::uint32_t{damaged[at + 1]} << 16) |
                                     (std::uint32_t{damaged[at + 2]} << 8) | damaged[at + 3];
        if (at + 12 + length > damaged.size() - 200) {
            const std::uint32_t crc = libdeflate_crc32(0, damaged.data() + at + 4, length + 4);
            for (int k = 0; k < 4; ++k) {
                damaged[at + 8 + length + static_cast<std::size_t>(k)] =
                    static_cast<std::uint8_t>(crc >> (24 - 8 * k));
            }
            break;
        }
        at += 12 + length;
    }
    put(path("damaged.png"), damaged);
    for (const char* target : {"grey.png", "photo.png", "damaged.png"}) {
        for (const int workers : {1, 3}) {
            EXPECT_FALSE(cli::match_png_streamed(
                path(target), path("out.png"), {}, {&reference_, nullptr, nullptr}, workers,
                [](const std::string&) {}, ""))
                << target << " " << workers;
            EXPECT_FALSE(fs::exists(path("out.png"))) << target;
        }
    }
    // A profile to convert from: the usual run converts it.
    MatchParams adobe;
    adobe.profile = Profile::AdobeRGB;
    put(path("srgb.png"), encode_8bit(target_, FileType::PNG, 95, 2, Profile::sRGB));
    EXPECT_FALSE(cli::match_png_streamed(
        path("srgb.png"), path("out.png"), adobe, {&reference_, nullptr, nullptr}, 2,
        [](const std::string&) {}, ""));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator{}), 8);
}

int run_match(const std::string& args, const std::string& standard_output = "/dev/null") {
    const std::string command =
        std::string(LUMARIX_MATCH_PATH) + " " + args + " >" + standard_output + " 2>/dev/null";
    const int raw = std::system(command.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// lumarix-match through the streaming run: the file of the run to standard output (which does
// each step in turn), a damaged target refused with the file that was there kept and nothing
// left beside it.
TEST_F(StreamedRun, LumarixMatchStreamsToAFileWithTheSameCare) {
    const std::string args = "-r " + path("ref.png") + " -g 0.5 -s 2.5 ";
    ASSERT_EQ(run_match(args + "-o " + path("streamed.png") + " " + path("opencv.png")), 0);
    ASSERT_EQ(run_match(args + "-o - " + path("opencv.png"), path("usual.png")), 0);
    EXPECT_TRUE(bytes_of(path("streamed.png")) == bytes_of(path("usual.png")));

    std::vector<std::uint8_t> cut = bytes_of(path("ours.png"));
    cut.resize(cut.size() / 2);
    put(path("cut.png"), cut);
    put(path("kept.png"), {1, 2, 3});
    EXPECT_EQ(run_match(args + "-o " + path("kept.png") + " " + path("cut.png")), 1);
    EXPECT_TRUE(bytes_of(path("kept.png")) == std::vector<std::uint8_t>({1, 2, 3}));
    for (const auto& entry : fs::directory_iterator(dir_)) {
        EXPECT_EQ(entry.path().extension(), ".png") << entry.path();
    }
}

}  // namespace
}  // namespace lumarix
