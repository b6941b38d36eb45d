#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "export/formats.hpp"
#include "export/image_decoding.hpp"
#include "export/image_writing.hpp"
#include "match_folder.hpp"
#include "matching/full_resolution.hpp"
#include "matching/preview.hpp"
#include "support/match_params.hpp"
#include "support/test_images.hpp"

namespace lumarix {
namespace {
namespace fs = std::filesystem;

struct Result {
    int status;
    std::string err;
};

class LumarixMatch : public test::MatchFolderTest {
  protected:
    Result run(const std::string& args) const {
        const std::string err_file = path("stderr.txt");
        const std::string cmd =
            std::string(LUMARIX_MATCH_PATH) + " " + args + " >/dev/null 2>" + err_file;
        const int raw = std::system(cmd.c_str());
        std::ifstream in(err_file);
        std::string err((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, err};
    }
    std::string base() const { return "-r " + path("ref.png") + " -o " + path("out.png") + " "; }
};

TEST_F(LumarixMatch, UsageErrorsExitWithTwoAndAHint) {
    const std::string tgt = path("tgt.png");
    const std::string cases[] = {
        "",
        "-o " + path("out.png") + " " + tgt,
        "-r " + path("ref.png") + " " + tgt,
        base(),
        base() + "--profile Lab " + tgt,
        base() + "--grain nan " + tgt,
        base() + "--structure inf " + tgt,
        base() + "--grain 1.5x " + tgt,
        base() + "--workers 0 " + tgt,
        base() + "--preview=0 " + tgt,
        base() + "--quality 5 " + tgt,
        base() + "--quality 101 " + tgt,
        base() + "--bits 16 --format jpeg " + tgt,
        base() + "--format jpeg " + tgt,  // JPEG bytes in out.png
        "-r " + path("ref.png") + " -o " + path("out.TIF") + " -f png " + tgt,
        base() + "--bits 12 " + tgt,
        base() + "--format gif " + tgt,
        base() + "--frobnicate " + tgt,
        "-r " + path("ref.png") + " -o " + path("out.png") + " " + tgt + " " + tgt,
    };
    for (const std::string& args : cases) {
        const Result r = run(args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_NE(r.err.find("--help"), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    EXPECT_FALSE(fs::exists(path("out.png")));
    EXPECT_FALSE(fs::exists(path("out.TIF")));
}

TEST_F(LumarixMatch, WritesTheResultAtTheTargetsSize) {
    const Result r = run(base() + "--profile prophoto -g 1.2 -s 3 --timings " + path("tgt.png"));
    ASSERT_EQ(r.status, 0) << r.err;
    const cv::Mat out = cv::imread(path("out.png"), cv::IMREAD_UNCHANGED);
    EXPECT_EQ(out.cols, 70);
    EXPECT_EQ(out.rows, 50);
    for (const char* stage : {"decode: ", "process: ", "encode: "}) {
        EXPECT_NE(r.err.find(stage), std::string::npos) << r.err;
    }
    EXPECT_EQ(run("--help").status, 0);
    EXPECT_EQ(run("--version").status, 0);
}

TEST_F(LumarixMatch, PreviewRunsAtTheRequestedSize) {
    ASSERT_EQ(run(base() + "--preview 35 " + path("tgt.png")).status, 0);
    EXPECT_EQ(cv::imread(path("out.png")).cols, 35);
    EXPECT_EQ(cv::imread(path("out.png")).rows, 25);
}

TEST_F(LumarixMatch, TileableSelectsWrappedEdgesForFullRunsAndPreviews) {
    const RgbImage reference = decode_image_file(path("ref.png"));
    const RgbImage target = decode_image_file(path("tgt.png"));
    struct Case {
        const char* options;
        RgbImage (*expected)(const RgbImage&, const RgbImage&);
    };
    const Case cases[] = {
        {"-g 1 -s 4 --tileable ",
         [](const RgbImage& r, const RgbImage& t) {
             return process_multicore(r, t, test::params("sRGB", 1.0, 4.0, EdgeMode::wrapped), 2);
         }},
        {"-g 1 -s 4 --preview=40 --tileable ",
         [](const RgbImage& r, const RgbImage& t) {
             return quick_preview_process(r, t, test::params("sRGB", 1.0, 4.0, EdgeMode::wrapped),
                                          40, 2);
         }},
        {"-g 1 -s 4 ",
         [](const RgbImage& r, const RgbImage& t) {
             return process_multicore(r, t, test::params("sRGB", 1.0, 4.0), 2);
         }},
    };
    testing::internal::CaptureStdout();
    for (const Case& c : cases) {
        const Result r = run(base() + c.options + path("tgt.png"));
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(decode_image_file(path("out.png")) == c.expected(reference, target))
            << c.options;
    }
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(
        decode_image_file(path("out.png")) ==
        process_multicore(reference, target, test::params("sRGB", 1.0, 4.0, EdgeMode::wrapped), 2));
}

TEST_F(LumarixMatch, BadInputFailsWithItsReasonAndLeavesNoOutput) {
    std::ofstream(path("notes.png")) << "not an image";
    write(path("thin.png"), test::uniform_rgb(10, 10000, {9, 9, 9}));
    struct Case {
        std::string args, mentions;
    };
    const Case cases[] = {
        {"-r " + path("missing.png") + " -o " + path("out.png") + " " + path("tgt.png"),
         "missing.png"},
        {base() + path("missing.png"), "missing.png"},
        {base() + path("notes.png"), "notes.png"},
        {base() + "--preview " + path("thin.png"), "elongated"},
        {"-r " + path("ref.png") + " -o " + path("nowhere/out.png") + " " + path("tgt.png"),
         "does not exist"},
    };
    for (const Case& c : cases) {
        const Result r = run(c.args);
        EXPECT_EQ(r.status, 1) << c.args;
        EXPECT_NE(r.err.find(c.mentions), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(path("out.png"))) << c.args;
    }
}

TEST_F(LumarixMatch, SeveralTargetsGoToAFolderAndOneFailureSparesTheOthers) {
    fs::create_directories(path("results"));
    write(path("second.png"), test::veined_rgb(30, 30, 3));
    std::ofstream(path("broken.png")) << "\x89PNG broken";
    const Result r = run("-r " + path("ref.png") + " -o " + path("results") + " -f tiff " +
                         path("tgt.png") + " " + path("broken.png") + " " + path("second.png"));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find("broken.png"), std::string::npos);
    EXPECT_TRUE(fs::exists(path("results/tgt.tif")));
    EXPECT_TRUE(fs::exists(path("results/second.tif")));
    EXPECT_FALSE(fs::exists(path("results/broken.tif")));
    EXPECT_EQ(std::distance(fs::directory_iterator(path("results")), fs::directory_iterator()), 2);
}

// The first bytes of each encoder's data (TGA has no signature: its image type byte).
bool holds(const std::string& file, const std::string& kind) {
    std::ifstream in(file, std::ios::binary);
    std::string head(18, '\0');
    in.read(head.data(), 18);
    if (kind == "png") return head.rfind("\x89PNG", 0) == 0;
    if (kind == "jpeg") return head.rfind("\xff\xd8\xff", 0) == 0;
    if (kind == "tiff") return head.rfind("II*", 0) == 0 || head.rfind("MM", 0) == 0;
    if (kind == "bmp") return head.rfind("BM", 0) == 0;
    if (kind == "tga") return in.gcount() == 18 && (head[2] == 2 || head[2] == 10);
    return false;
}

TEST_F(LumarixMatch, FormatBitsAndQualityGoThroughTheExportTable) {
    struct Case {
        std::string options, output, kind;
        int depth;
    };
    const Case cases[] = {
        {"-f png", "a.png", "png", CV_8U},
        {"-f JPEG -q 40", "b.jpeg", "jpeg", CV_8U},  // the name and the format agree
        {"-f jpg", "c.out", "jpeg", CV_8U},
        {"-f tiff --bits 16", "d.tif", "tiff", CV_16U},
        {"-f tif", "e.tif", "tiff", CV_8U},
        {"-f tga", "f.tga", "tga", CV_8U},
        {"-f bmp", "g.bmp", "bmp", CV_8U},
        {"--bits 16", "h.png", "png", CV_16U},
        {"", "i.jpeg", "jpeg", CV_8U},  // no --format: the output's extension
        {"", "j.TIF", "tiff", CV_8U},
    };
    for (const Case& c : cases) {
        const Result r = run("-r " + path("ref.png") + " -o " + path(c.output) + " " + c.options +
                             " " + path("tgt.png"));
        ASSERT_EQ(r.status, 0) << c.options << ": " << r.err;
        EXPECT_TRUE(holds(path(c.output), c.kind)) << c.options;
        if (c.kind != "tga") {
            EXPECT_EQ(cv::imread(path(c.output), cv::IMREAD_UNCHANGED).depth(), c.depth)
                << c.options;
        }
    }
    // Quality reaches the encoder.
    const auto size_at = [&](const std::string& quality) {
        const std::string out = path("quality-" + quality + ".jpg");
        EXPECT_EQ(
            run("-r " + path("ref.png") + " -o " + out + " -q " + quality + " " + path("tgt.png"))
                .status,
            0);
        return fs::file_size(out);
    };
    EXPECT_LT(size_at("10"), size_at("100"));
}

TEST_F(LumarixMatch, SixteenBitsOrAQualityTheFormatCannotTakeAreUsageErrors) {
    for (const std::string options :
         {"-f tga --bits 16", "-f bmp --bits 16", "-f jpg --bits 16", "-q 9", "-q 100.5"}) {
        const Result r = run(base() + options + " " + path("tgt.png"));
        EXPECT_EQ(r.status, 2) << options << ": " << r.err;
        EXPECT_FALSE(fs::exists(path("out.png"))) << options;
    }
}

TEST_F(LumarixMatch, EachOutputOfSeveralTargetsTakesTheRecordsExtension) {
    fs::create_directories(path("out"));
    write(path("second.png"), test::veined_rgb(30, 30, 3));
    for (const auto& [format, ext] :
         {std::pair{"jpeg", ".jpg"}, std::pair{"tga", ".tga"}, std::pair{"TIF", ".tif"}}) {
        const Result r = run("-r " + path("ref.png") + " -o " + path("out") + " -f " + format +
                             " " + path("tgt.png") + " " + path("second.png"));
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(fs::exists(path("out/tgt") + ext)) << format;
        EXPECT_TRUE(fs::exists(path("out/second") + ext)) << format;
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(path("out")), fs::directory_iterator()), 6);
}

TEST_F(LumarixMatch, ReadsTgaTargetsAndReferences) {
    const FormatRecord& tga = format_at(kFormatTga);
    lumarix::save_img(test::veined_rgb(40, 64, 5), path("ref.tga"), tga, 95);
    lumarix::save_img(test::veined_rgb(21, 33, 6), path("tgt.tga"), tga, 95);
    const Result r =
        run("-r " + path("ref.tga") + " -o " + path("out.png") + " " + path("tgt.tga"));
    ASSERT_EQ(r.status, 0) << r.err;
    const cv::Mat out = cv::imread(path("out.png"));
    EXPECT_EQ(out.cols, 33);
    EXPECT_EQ(out.rows, 21);
}

}  // namespace
}  // namespace lumarix
