/*
 * Runs the lumarix-match program as a child process on images in the fixture's folder and checks
 * its exit status, its standard error and the files it leaves behind. Tests of the matching itself
 * decode the written file and compare it with the engine called directly in this process on the
 * same inputs, so the command line is held to the library's own results. Exit status has one
 * meaning throughout: 0 for success, 1 for a target or input that failed, 2 for a command line
 * that was refused. Two tests run a library call through run_in_child instead, because they change
 * the memory limit or the standard descriptors of a whole process.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "cli/image_files.hpp"
#include "cli/standard_output.hpp"
#include "colour/icc_profiles.hpp"
#include "export/bit_depth.hpp"
#include "export/formats.hpp"
#include "export/image_decoding.hpp"
#include "export/image_encoding.hpp"
#include "export/image_writing.hpp"
#include "export/tiff_encoder.hpp"
#include "match_folder.hpp"
#include "matching/deep_run.hpp"
#include "matching/full_resolution.hpp"
#include "matching/preview.hpp"
#include "support/match_params.hpp"
#include "support/test_images.hpp"
#include "support/test_support.hpp"
#include "tests/export/tiff_fixture.hpp"
#include "tests/support/test_support.hpp"

namespace lumarix {
namespace {
namespace fs = std::filesystem;

// What one run left to look at. The status is -1 when the shell did not exit normally, a value
// that no test here expects; err is the whole of standard error, newlines included, so that lines
// can be counted. Standard output is not kept.
struct Result {
    int status;
    std::string err;
};

class LumarixMatch : public test::MatchFolderTest {
  protected:
    // The arguments are pasted unquoted into a shell command, so neither they nor the folder's
    // path may hold spaces or shell characters. The redirection truncates stderr.txt on each call,
    // so a Result holds the messages of its own run alone. That file lies beside the images, which
    // is why directory entries can be counted only in a subfolder.
    Result run(const std::string& args) const {
        const std::string err_file = path("stderr.txt");
        const std::string cmd =
            std::string(LUMARIX_MATCH_PATH) + " " + args + " >/dev/null 2>" + err_file;
        // Blocks until the program has ended, so the error file is complete before it is opened
        // below.
        const int raw = std::system(cmd.c_str());
        std::ifstream in(err_file);
        std::string err((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // std::system gives a wait status, not an exit code: on Linux an exit with 2 comes back as
        // 512, and WEXITSTATUS turns it into 2 again.
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, err};
    }
    // The usual reference and output. The trailing space lets options and a target be appended
    // directly; on its own the string lacks a target and is itself a usage error.
    std::string base() const { return "-r " + path("ref.png") + " -o " + path("out.png") + " "; }
};

TEST_F(LumarixMatch, UsageErrorsExitWithTwoAndAHint) {
    const std::string tgt = path("tgt.png");
    // Cases built on base() already have a reference and an output, so what they add is what must
    // be refused. Some are malformed values, such as nan or 1.5x; others are well formed but
    // contradict something: jpeg into out.png, a look together with a reference, a LUT of a
    // preview, or two targets for one output file. Shares count from 1, so 3/2 asks for the third
    // of two and 0/2 for one before the first.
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
        base() + "--strength 101 " + tgt,
        base() + "--strength -1 " + tgt,
        base() + "--channels hue " + tgt,
        base() + "--method reinhard " + tgt,
        base() + "--gamut squeeze " + tgt,
        base() + "--reference-region 1,2,3 " + tgt,
        base() + "--reference-region 1,2,3,4,5 " + tgt,
        base() + "--target-region 0,0,0,4 " + tgt,
        base() + "--target-region -1,0,4,4 " + tgt,
        base() + "--target-region 1,2,x,4 " + tgt,
        base() + "--target-mask= " + tgt,
        "--look " + path("a.lumalook") + " " + base() + tgt,
        "--look " + path("a.lumalook") + " -p prophoto -o " + path("out.png") + " " + tgt,
        "--look " + path("a.lumalook") + " --preview -o " + path("out.png") + " " + tgt,
        base() + "--pooled --preview " + tgt,
        base() + "--pooled=1 " + tgt,
        base() + "--shard 3/2 " + tgt,
        base() + "--shard 0/2 " + tgt,
        base() + "--shard 2 " + tgt,
        base() + "--save-lut " + path("m.cube") + " --lut-size 66 " + tgt,
        base() + "--save-lut " + path("m.cube") + " --preview " + tgt,
        "-o " + path("out.png") + " --save-look " + path("a.lumalook") + " " + tgt,
        "-r " + path("ref.png") + " -o " + path("out.png") + " " + tgt + " " + tgt,
    };
    for (const std::string& args : cases) {
        const Result r = run(args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_NE(r.err.find("--help"), std::string::npos) << r.err;
        // One newline means the hint is a single line; printing the full usage text as well would
        // fail here.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    // Checked once after the loop: no case may write, so a file left by an earlier one would still
    // be there.
    EXPECT_FALSE(fs::exists(path("out.png")));
    EXPECT_FALSE(fs::exists(path("out.TIF")));
}

// A flag is given without a value: one written after its '=' is refused with a hint that names
// it, and so is "--=" (which is not the end of the options).
TEST_F(LumarixMatch, AFlagThatTakesNoValueRefusesOne) {
    const std::string tgt = path("tgt.png");
    struct Case {
        std::string args, named;
    };
    const Case cases[] = {
        {base() + "--tileable=no " + tgt, "--tileable takes no value ('--tileable=no')"},
        {base() + "--timings=0 " + tgt, "--timings takes no value"},
        {base() + "--tileable= " + tgt, "--tileable takes no value"},
        {"--help=foo", "--help takes no value ('--help=foo')"},
        {base() + tgt + " --help=", "--help takes no value"},
        {"--version=1", "--version takes no value"},
        {base() + "--=x " + tgt, "unknown option --=x"},
    };
    for (const Case& c : cases) {
        const Result r = run(c.args);
        EXPECT_EQ(r.status, 2) << c.args;
        // rfind with position 0 can match only at the start, so this is a starts-with test: the
        // program's name and the message must open the line, while the text after the named part
        // is left free.
        EXPECT_EQ(r.err.rfind("lumarix-match: " + c.named, 0), 0u) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    // Several cases carry a complete command line besides the bad flag, so a run that only warned
    // and went on would leave this file.
    EXPECT_FALSE(fs::exists(path("out.png")));
}

// Each match setting reaches the engine as the MatchParams it names.
TEST_F(LumarixMatch, MatchSettingsReachTheEngine) {
    const RgbImage reference = decode_image_file(path("ref.png"));
    const RgbImage target = decode_image_file(path("tgt.png"));
    cv::Mat half(60, 80, CV_8UC1, cv::Scalar(0));
    // Of 80 columns, 0 to 39 are selected (255) and 40 to 79 are not (0). The program gets this
    // mask as an RGB file and the engine gets the single-channel matrix; both must select the same
    // pixels.
    half.colRange(0, 40).setTo(255);
    write(path("mask.png"), RgbImage::adopt([&] {
              cv::Mat rgb;
              cv::cvtColor(half, rgb, cv::COLOR_GRAY2RGB);
              return rgb;
          }()));
    // Each expected setting starts from grain 0 and structure 2 and changes only what its options
    // name. The runs below pass neither -g nor -s, so these two numbers must equal the program's
    // defaults, or the cases would differ for a reason of their own.
    const auto with = [](auto change) {
        MatchParams p = test::params("sRGB", 0.0, 2.0);
        change(p);
        return p;
    };
    struct Case {
        std::string options;
        MatchParams params;
    };
    // The cases also cover how values are written: strength is a percentage on the command line
    // and a fraction in the engine (40 becomes 0.4), names ignore case (COLOUR), and a value may
    // follow a space or an '='. A region is x, y, width, height, so 0,0,35,50 is the left half of
    // the 70x50 target.
    const Case cases[] = {
        {"--strength 40 ", with([](MatchParams& p) { p.strength = 0.4; })},
        {"--channels lightness --method histogram ", with([](MatchParams& p) {
             p.channels = MatchChannels::lightness;
             p.method = MatchMethod::histogram;
         })},
        {"--channels COLOUR --method linear --gamut fit ", with([](MatchParams& p) {
             p.channels = MatchChannels::colour;
             p.method = MatchMethod::linear;
             p.gamut = GamutHandling::fit;
         })},
        {"--reference-region 10,5,30,20 --target-region=0,0,35,50 ", with([](MatchParams& p) {
             p.reference_area.region = PixelRect{10, 5, 30, 20};
             p.target_area.region = PixelRect{0, 0, 35, 50};
         })},
        {"--reference-mask " + path("mask.png") + " ", with([&](MatchParams& p) {
             p.reference_area.mask = std::make_shared<const cv::Mat>(half);
         })},
    };
    for (const Case& c : cases) {
        const Result r = run(base() + c.options + path("tgt.png"));
        // Has to stop the test, not just record a failure: out.png is shared by the cases, and
        // after a failed run the comparison below would read the previous case's result.
        ASSERT_EQ(r.status, 0) << c.options << r.err;
        EXPECT_TRUE(decode_image_file(path("out.png")) ==
                    process_multicore(reference, target, c.params, 2))
            << c.options;
    }
    // A region outside its image, or a mask that holds nothing, is a clear failure of that target.
    cv::Mat none(50, 70, CV_8UC3, cv::Scalar::all(100));
    // The mask has the target's size, so its size cannot be the reason for the failure. It is a
    // uniform grey of 100, which is not black but is still expected to select nothing.
    write(path("none.png"), RgbImage::adopt(std::move(none)));
    // The region starts inside the image but ends outside it: x 60 plus width 20 reaches 80, past
    // the 70 columns.
    const Result outside = run(base() + "--target-region 60,0,20,10 " + path("tgt.png"));
    EXPECT_EQ(outside.status, 1);
    EXPECT_NE(outside.err.find("is not inside the 70x50 image"), std::string::npos) << outside.err;
    const Result empty = run(base() + "--target-mask " + path("none.png") + " " + path("tgt.png"));
    // Status 1 and not 2, as with the region above: the command line is well formed, and the fault
    // shows only once the files are read.
    EXPECT_EQ(empty.status, 1);
    EXPECT_NE(empty.err.find("holds no pixel"), std::string::npos) << empty.err;
}

// A look saved from a reference stands for it: the same bits, its settings, and the
// settings given beside it over them.
TEST_F(LumarixMatch, ALookStandsForItsReference) {
    const RgbImage reference = decode_image_file(path("ref.png"));
    const RgbImage target = decode_image_file(path("tgt.png"));
    const std::string look = path("a.lumalook");
    // Saving a look needs neither a target nor an output, so this run must succeed without them
    // and, as checked next, must not produce an image.
    ASSERT_EQ(run("-r " + path("ref.png") + " --save-look " + look +
                  " --method histogram --strength 80 -g 1")
                  .status,
              0);
    EXPECT_FALSE(fs::exists(path("out.png")));
    // What the look has to carry: the grain of 1 from -g, the strength of 0.8 from 80 percent, the
    // histogram method, and the structure of 2, which was not given and so comes from the default.
    MatchParams saved = test::params("sRGB", 1.0, 2.0);
    saved.method = MatchMethod::histogram;
    saved.strength = 0.8;
    // No -r is passed. The expected image is still computed from ref.png itself, so any loss in
    // storing the reference in the look would show as a difference.
    const Result r = run("--look " + look + " -o " + path("out.png") + " " + path("tgt.png"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(decode_image_file(path("out.png")) ==
                process_multicore(reference, target, saved, 2));
    // Only structure and channels are replaced; the method, strength and grain of the look must
    // stay in force beside the options given.
    MatchParams over = saved;
    over.structure = 0.0;
    over.channels = MatchChannels::colour;
    ASSERT_EQ(run("--look " + look + " -s 0 --channels colour -o " + path("out.png") + " " +
                  path("tgt.png"))
                  .status,
              0);
    EXPECT_TRUE(decode_image_file(path("out.png")) ==
                process_multicore(reference, target, over, 2));
    // A damaged look is a clear failure, and nothing is written.
    std::ofstream(path("bad.lumalook")) << "{\"format\": \"lumarix-look\", \"version\": 7}";
    // The output has a name not used before, because out.png already exists from the runs above
    // and could not show that nothing was written.
    const Result bad =
        run("--look " + path("bad.lumalook") + " -o " + path("new.png") + " " + path("tgt.png"));
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find("look.version is 7"), std::string::npos) << bad.err;
    EXPECT_FALSE(fs::exists(path("new.png")));
}

// The LUT of a run: the .cube layout, a line per grid point, and the structure named as left out.
TEST_F(LumarixMatch, SaveLutWritesTheCubeOfThePerPixelMatch) {
    // Structure is left at its default, which is not zero, so the run must say that the LUT lacks
    // it.
    const Result r =
        run(base() + "--save-lut " + path("m.cube") + " --lut-size 5 " + path("tgt.png"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("not in the LUT"), std::string::npos) << r.err;
    std::ifstream in(path("m.cube"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // Four header lines, then one line per grid point: a size of 5 gives 5 x 5 x 5 = 125, so 129
    // lines in all. A trailing comment or a blank line would break the count.
    ASSERT_EQ(lines.size(), 4u + 125u);
    EXPECT_EQ(lines[1], "LUT_3D_SIZE 5");
    EXPECT_EQ(lines[2], "DOMAIN_MIN 0.0 0.0 0.0");
    EXPECT_EQ(lines[3], "DOMAIN_MAX 1.0 1.0 1.0");
    // With structure at 0 the LUT leaves nothing out, so the notice must be gone. This keeps the
    // check above from passing on a message that is printed regardless.
    const Result plain = run(base() + "-s 0 --save-lut " + path("n.cube") + " " + path("tgt.png"));
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(plain.err.find("not in the LUT"), std::string::npos) << plain.err;
    fs::create_directories(path("out"));
    // A LUT describes the match of one target, so two targets with one LUT file are refused as a
    // usage error. The folder is created first so that a missing output folder cannot be the
    // cause.
    EXPECT_EQ(run("-r " + path("ref.png") + " -o " + path("out") + " --save-lut " + path("p.cube") +
                  " " + path("tgt.png") + " " + path("ref.png"))
                  .status,
              2);
}

// Batches spread over runs: shares that cover a folder once, runs that resume, and a report.
TEST_F(LumarixMatch, ShardsSkipsAndReportsMakeABatchResumable) {
    fs::create_directories(path("out"));
    std::vector<std::string> names;
    // The names are deliberately out of alphabetical order, and the five of them do not divide
    // evenly by three, so the shares below cannot have equal sizes.
    for (const char* n : {"e.png", "a.png", "d.png", "b.png", "c.png"}) {
        write(path(n), test::veined_rgb(30, 40, static_cast<unsigned>(n[0])));
        names.push_back(path(n));
    }
    std::string all;
    for (const std::string& n : names) all += n + " ";
    const std::string head = "-r " + path("ref.png") + " -o " + path("out") + " ";
    // Each run gets the same full list and picks its own share, numbered from 1. Together the
    // three must fill the folder, which is compared with the whole list below.
    for (int i = 1; i <= 3; ++i) {
        ASSERT_EQ(run(head + "--shard " + std::to_string(i) + "/3 " + all).status, 0) << i;
    }
    std::vector<std::string> written;
    for (const auto& e : fs::directory_iterator(path("out")))
        written.push_back(e.path().filename());
    // Directory iteration has no defined order, so the names are sorted before they are compared.
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, (std::vector<std::string>{"a.png", "b.png", "c.png", "d.png", "e.png"}));
    // A stopped batch resumes: a complete output is left, a cut one is made again.
    const auto mtime = fs::last_write_time(path("out/a.png"));
    const std::uintmax_t whole = fs::file_size(path("out/b.png"));
    // The cut file still exists, with 40 bytes, so a run that skipped on existence alone would
    // leave it broken. The length noted above shows afterwards that the file was made again in
    // full.
    fs::resize_file(path("out/b.png"), 40);
    const Result r = run(head + "--skip-existing --report " + path("report.jsonl") + " " + all);
    ASSERT_EQ(r.status, 0) << r.err;
    // An unchanged modification time shows that a.png was not rewritten, which its content could
    // not show: a second run would give the same image.
    EXPECT_EQ(fs::last_write_time(path("out/a.png")), mtime);
    EXPECT_EQ(fs::file_size(path("out/b.png")), whole);
    std::ifstream in(path("report.jsonl"));
    std::map<std::string, std::string> status;
    for (std::string line; std::getline(in, line);) {
        const std::size_t at = line.find("\"status\":\"");
        const std::size_t input = line.find("\"input\":\"");
        ASSERT_NE(at, std::string::npos) << line;
        ASSERT_NE(input, std::string::npos) << line;
        // The value is cut out by position: the key with its quotes, colon and opening quote is 9
        // characters long, and the value runs to the next quote. The status below works the same
        // way with 10. This holds as long as the path contains no quote or escape.
        const std::string file = line.substr(input + 9, line.find('"', input + 9) - input - 9);
        status[fs::path(file).filename()] = line.substr(at + 10, line.find('"', at + 10) - at - 10);
        // Required of skipped inputs too, since the check runs on each line of the report.
        EXPECT_NE(line.find("\"digest\":\""), std::string::npos) << line;
    }
    // Comparing the whole map also shows that no input is missing from the report, and that the
    // shortened b.png was the one file written.
    EXPECT_EQ(status, (std::map<std::string, std::string>{{"a.png", "skipped"},
                                                          {"b.png", "written"},
                                                          {"c.png", "skipped"},
                                                          {"d.png", "skipped"},
                                                          {"e.png", "skipped"}}));
}

// --pooled gives every target one transform: pixels equal across the targets stay equal.
TEST_F(LumarixMatch, PooledTargetsShareOneTransform) {
    const RgbImage patch = test::veined_rgb(20, 20, 9);
    // Puts the same 20x20 patch at the same place in two images that otherwise differ, so that
    // equal input pixels sit in different surroundings. The clone gives a matrix of its own to
    // paint on.
    const auto with_patch = [&](unsigned seed) {
        cv::Mat m = test::random_rgb(50, 60, seed).mat().clone();
        patch.mat().copyTo(m(cv::Rect(5, 5, 20, 20)));
        return RgbImage::adopt(std::move(m));
    };
    fs::create_directories(path("out"));
    write(path("a.png"), with_patch(1));
    // A target of a single colour and another size, without the patch, so the pool mixes images of
    // different kinds.
    write(path("b.png"), test::uniform_rgb(80, 40, {200, 90, 60}));
    write(path("c.png"), with_patch(2));
    const auto patch_of = [&](const char* name) {
        return RgbImage::adopt(decode_image_file(path(name)).mat()(cv::Rect(5, 5, 20, 20)).clone());
    };
    // Structure is turned off because it is not part of the per-pixel match: with it, the
    // surroundings of the patch, which differ between a.png and c.png, could make equal pixels
    // come out unequal.
    const std::string args = "-r " + path("ref.png") + " -o " + path("out") + " -s 0 " +
                             path("a.png") + " " + path("b.png") + " " + path("c.png");
    // The control run: matched separately, the two patches must come out different. If they were
    // equal here, the equality asked of the pooled runs would prove nothing.
    ASSERT_EQ(run(args).status, 0);
    EXPECT_FALSE(patch_of("out/a.png") == patch_of("out/c.png")) << "each on its own";
    for (const char* method : {"mean-deviation", "histogram", "linear"}) {
        ASSERT_EQ(run("--pooled --method " + std::string(method) + " " + args).status, 0);
        EXPECT_TRUE(patch_of("out/a.png") == patch_of("out/c.png")) << method;
    }
}

TEST_F(LumarixMatch, WritesTheResultAtTheTargetsSize) {
    const Result r = run(base() + "--profile prophoto -g 1.2 -s 3 --timings " + path("tgt.png"));
    ASSERT_EQ(r.status, 0) << r.err;
    // Read unchanged so that the size is the stored one. It must be the target's 70x50, whatever
    // the size of the reference.
    const cv::Mat out = cv::imread(path("out.png"), cv::IMREAD_UNCHANGED);
    EXPECT_EQ(out.cols, 70);
    EXPECT_EQ(out.rows, 50);
    // The timings are looked for on standard error; run() discards standard output, so a line
    // printed there would not be found.
    for (const char* stage : {"decode: ", "process: ", "encode: "}) {
        EXPECT_NE(r.err.find(stage), std::string::npos) << r.err;
    }
    // Both must succeed without a reference, an output or a target, which any matching run needs.
    EXPECT_EQ(run("--help").status, 0);
    EXPECT_EQ(run("--version").status, 0);
}

TEST_F(LumarixMatch, PreviewRunsAtTheRequestedSize) {
    // The number is the length of the longer side: 70 columns become 35, and the 50 rows follow in
    // proportion to 25.
    ASSERT_EQ(run(base() + "--preview 35 " + path("tgt.png")).status, 0);
    EXPECT_EQ(cv::imread(path("out.png")).cols, 35);
    EXPECT_EQ(cv::imread(path("out.png")).rows, 25);
}

TEST_F(LumarixMatch, TileableSelectsWrappedEdgesForFullRunsAndPreviews) {
    const RgbImage reference = decode_image_file(path("ref.png"));
    const RgbImage target = decode_image_file(path("tgt.png"));
    struct Case {
        const char* options;
        // A plain function pointer, so the lambdas below may capture nothing; the images are
        // handed to them as arguments.
        RgbImage (*expected)(const RgbImage&, const RgbImage&);
    };
    // The order matters: the case without --tileable comes last, so out.png holds its result when
    // the comparison after the loop reads it.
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
    // Holds back what the engine calls in this process print; the program's own standard output
    // already goes to /dev/null in run().
    testing::internal::CaptureStdout();
    for (const Case& c : cases) {
        const Result r = run(base() + c.options + path("tgt.png"));
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(decode_image_file(path("out.png")) == c.expected(reference, target))
            << c.options;
    }
    testing::internal::GetCapturedStdout();
    // Wrapped edges must make a difference on these images. Otherwise a program that ignored
    // --tileable would pass the cases above.
    EXPECT_FALSE(
        decode_image_file(path("out.png")) ==
        process_multicore(reference, target, test::params("sRGB", 1.0, 4.0, EdgeMode::wrapped), 2));
}

TEST_F(LumarixMatch, BadInputFailsWithItsReasonAndLeavesNoOutput) {
    std::ofstream(path("notes.png")) << "not an image";
    // Sides of 10 and 10000 are 1000 to 1, a shape that --preview refuses. The file itself is a
    // valid image, unlike notes.png, which has only the name of one.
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
        // The options are valid in these cases and the files or folders are at fault, hence 1 and
        // not the 2 of a usage error.
        EXPECT_EQ(r.status, 1) << c.args;
        EXPECT_NE(r.err.find(c.mentions), std::string::npos) << r.err;
        // Checked inside the loop so that the case that wrote the file is the one named.
        EXPECT_FALSE(fs::exists(path("out.png"))) << c.args;
    }
}

// JPEG files cut short, as a download or copy that has not finished leaves them, each refused
// as a damaged input is, with its reason, and nothing written.
TEST_F(LumarixMatch, CutJpegsAreRefusedWithTheirReason) {
    cv::Mat bgr(64, 96, CV_8UC3);
    // Noise compresses badly, so the coded data far outweighs the headers and a cut at half the
    // file falls inside the picture data.
    cv::randu(bgr, 0, 256);
    std::vector<std::uint8_t> whole;
    ASSERT_TRUE(cv::imencode(".jpg", bgr, whole));
    std::size_t scan = 0;  // where the coded data starts, after the start-of-scan header
    // Starts after the two bytes of the start-of-image marker and stops at the first ff da, the
    // start-of-scan marker. The two bytes after it are the header's length, high byte first, which
    // counts itself but not the marker: a length of 12 puts the coded data at i + 14.
    for (std::size_t i = 2; i + 3 < whole.size() && scan == 0; ++i) {
        if (whole[i] == 0xff && whole[i + 1] == 0xda)
            scan = i + 2 + (whole[i + 2] << 8 | whole[i + 3]);
    }
    ASSERT_GT(scan, 0u);
    std::vector<std::uint8_t> huge;  // a small file whose header declares 16000 x 16000
    ASSERT_TRUE(cv::imencode(".jpg", bgr(cv::Rect(0, 0, 8, 8)), huge));
    for (std::size_t i = 2; i + 8 < huge.size(); ++i) {
        // ff c0 starts the frame header: two bytes of marker, two of length, one of precision,
        // then the height at i + 5 and the width at i + 7, each with its high byte first. 16000 is
        // 62 x 256 + 128, so the bytes written are 62 and 128.
        if (huge[i] == 0xff && huge[i + 1] == 0xc0) {
            for (const std::size_t at : {i + 5, i + 7}) {
                huge[at] = 16000 >> 8;
                huge[at + 1] = 16000 & 0xff;
            }
            break;
        }
    }
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    const auto cut = [&](std::size_t size) {
        return std::vector<std::uint8_t>(whole.begin(), whole.begin() + static_cast<long>(size));
    };
    // Four ways to run out of data: in the middle of the picture, a few bytes before the end (the
    // end marker and the last coded bytes are gone), right where the coded data would begin, and a
    // file that is complete but holds 8x8 pixels' worth for the size it declares.
    const Case cases[] = {{"half.jpg", cut(whole.size() / 2)},
                          {"short.jpg", cut(whole.size() - 5)},
                          {"header.jpg", cut(scan)},
                          {"huge.jpg", huge}};
    for (const Case& c : cases) {
        // The stream is a temporary, destroyed at the end of this statement, so the file is
        // flushed and closed before the program reads it.
        std::ofstream(path(c.name), std::ios::binary)
            .write(reinterpret_cast<const char*>(c.bytes.data()),
                   static_cast<std::streamsize>(c.bytes.size()));
        const Result r = run(base() + path(c.name));
        EXPECT_EQ(r.status, 1) << c.name;
        // The newline is part of the text searched for, so the reason must end the line with
        // nothing after it.
        EXPECT_NE(r.err.find(std::string(c.name) + ": the JPEG file ends before its last row\n"),
                  std::string::npos)
            << r.err;
        EXPECT_FALSE(fs::exists(path("out.png"))) << c.name;
    }
}

TEST_F(LumarixMatch, SeveralTargetsGoToAFolderAndOneFailureSparesTheOthers) {
    fs::create_directories(path("results"));
    write(path("second.png"), test::veined_rgb(30, 30, 3));
    // Opens with the first four bytes of a PNG signature and then breaks off into text, so it
    // looks like a PNG at first but cannot be decoded.
    std::ofstream(path("broken.png")) << "\x89PNG broken";
    const Result r = run("-r " + path("ref.png") + " -o " + path("results") + " -f tiff " +
                         path("tgt.png") + " " + path("broken.png") + " " + path("second.png"));
    EXPECT_EQ(r.status, 1);
    // One line for the one failure; the two targets that succeed must add nothing.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find("broken.png"), std::string::npos);
    EXPECT_TRUE(fs::exists(path("results/tgt.tif")));
    EXPECT_TRUE(fs::exists(path("results/second.tif")));
    EXPECT_FALSE(fs::exists(path("results/broken.tif")));
    // Two entries exactly, so the failed target has left no partial or temporary file under
    // another name either.
    EXPECT_EQ(std::distance(fs::directory_iterator(path("results")), fs::directory_iterator()), 2);
}

// The first bytes of each encoder's data (TGA has no signature: its image type byte).
bool holds(const std::string& file, const std::string& kind) {
    std::ifstream in(file, std::ios::binary);
    // 18 bytes is the length of a TGA header; the other kinds need at most the first four. A
    // shorter file leaves zeros at the end, so the TGA case also checks how much was read.
    std::string head(18, '\0');
    in.read(head.data(), 18);
    if (kind == "png") return head.rfind("\x89PNG", 0) == 0;
    if (kind == "jpeg") return head.rfind("\xff\xd8\xff", 0) == 0;
    // The two byte orders of TIFF: II for little-endian, here with the 42 ('*') that follows it,
    // and MM for big-endian.
    if (kind == "tiff") return head.rfind("II*", 0) == 0 || head.rfind("MM", 0) == 0;
    if (kind == "bmp") return head.rfind("BM", 0) == 0;
    // Type 2 is uncompressed true colour and type 10 the same with run-length encoding.
    if (kind == "tga") return in.gcount() == 18 && (head[2] == 2 || head[2] == 10);
    return false;
}

TEST_F(LumarixMatch, FormatBitsAndQualityGoThroughTheExportTable) {
    struct Case {
        std::string options, output, kind;
        int depth;
    };
    // Between them the cases cover a format given in upper case or by a short name, an extension
    // that names no format (c.out, where -f decides), a depth without a format, and no format at
    // all, where the extension decides whatever its case.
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
        // OpenCV does not read TGA: imread would return an empty matrix, whose depth says nothing
        // about the file.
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
    // The same match written at two qualities: if the number did not reach the encoder, both files
    // would have the same size.
    EXPECT_LT(size_at("10"), size_at("100"));
}

// Looks for a run of bytes anywhere in the file, without parsing the format. The pattern is built
// from a range and not from a C string, so zero bytes in it count, as the sRGB chunk needs.
bool holds_bytes(const std::string& file, std::span<const std::uint8_t> wanted) {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return bytes.find(std::string(wanted.begin(), wanted.end())) != std::string::npos;
}

// Each result carries the profile it was made in where its format can (the sRGB chunk in a PNG
// of sRGB, the ICC profile otherwise); a TGA or BMP result of another profile is warned of,
// once, on standard error.
TEST_F(LumarixMatch, ResultsCarryTheirProfileOrAWarningSaysTheyCannot) {
    // A whole chunk up to its checksum: a length of 1 in four bytes, the type, and the one data
    // byte, the rendering intent 0.
    const std::uint8_t srgb_chunk[] = {0, 0, 0, 1, 's', 'R', 'G', 'B', 0};
    // Only the chunk's type is searched for, because PNG stores the profile compressed and its
    // plain bytes would not be found. JPEG and TIFF keep it as it is, so there the full profile is
    // looked for.
    const std::uint8_t iccp_type[] = {'i', 'C', 'C', 'P'};
    for (const Profile p : {Profile::sRGB, Profile::AdobeRGB, Profile::ProPhoto}) {
        for (const std::string ext : {"png", "jpg", "tif", "tga", "bmp"}) {
            const std::string out = path(std::string(profile_key(p)) + "." + ext);
            const Result r = run("-r " + path("ref.png") + " -o " + out + " -p " +
                                 std::string(profile_key(p)) + " " + path("tgt.png"));
            const std::string what = std::string(profile_key(p)) + " " + ext;
            ASSERT_EQ(r.status, 0) << what << ": " << r.err;
            // An sRGB result in TGA or BMP is not counted as lost: those runs must stay silent
            // like the formats that can carry a profile.
            const bool lost = (ext == "tga" || ext == "bmp") && p != Profile::sRGB;
            if (lost) {
                EXPECT_NE(r.err.find("cannot carry a colour profile"), std::string::npos) << what;
                EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
            } else {
                // Empty, not merely free of the warning, so no other message may appear on a plain
                // successful run.
                EXPECT_EQ(r.err, "") << what;
            }
            if (ext == "png" && p == Profile::sRGB) {
                EXPECT_TRUE(holds_bytes(out, srgb_chunk)) << what;
            } else if (ext == "png") {
                EXPECT_TRUE(holds_bytes(out, iccp_type)) << what;
            } else if (ext == "jpg" || ext == "tif") {
                EXPECT_TRUE(holds_bytes(out, working_profile_icc(p))) << what;
            }
        }
    }
}

// A file of several pages is read from its first, and the run says so.
TEST_F(LumarixMatch, AReferenceOfSeveralPagesIsReadFromItsFirstAndSaidSo) {
    test::write_bytes(path("pages.tif"), test::make_tiff({false, 8, -1, 8, 1, 40, 30, 8, 0, 3}));
    const Result r =
        run("-r " + path("pages.tif") + " -o " + path("out.png") + " " + path("tgt.png"));
    EXPECT_EQ(r.status, 0) << r.err;
    // The whole of standard error is compared, so the notice is the single line printed, and it
    // does not turn the run into a failure.
    EXPECT_EQ(r.err, "lumarix-match: " + path("pages.tif") + ": read the first of 3 pages\n");
}

// An input's profile is read: the reference's numbers tagged as Adobe RGB are converted into the
// working sRGB (the result is the one of a reference converted beforehand, and not the one of
// the same numbers untagged), taken as they are in the working Adobe RGB, and a damaged profile
// is ignored with a warning. Each is said on standard error; an untagged input says nothing.
TEST_F(LumarixMatch, InputProfilesAreReadAndSaid) {
    const RgbImage numbers = test::veined_rgb(60, 80, 1);
    const FormatRecord& png = format_at(kFormatPng);
    lumarix::save_img(numbers, path("adobe.png"), png, 95, 0, Profile::AdobeRGB);
    lumarix::save_img(numbers, path("bare.png"), png, 95);
    // The reference of the comparison: the tagged file is converted to sRGB here, through the
    // library, and stored without a profile argument, so the program has nothing left to convert
    // in it.
    lumarix::save_img(decode_in_profile(path("adobe.png"), Profile::sRGB).image,
                      path("converted.png"), png, 95);
    // Runs one match that must succeed and returns what it said, so that each call below can
    // compare the message with the expected one.
    const auto match = [&](const std::string& ref, const std::string& profile,
                           const std::string& out) {
        const Result r =
            run("-r " + path(ref) + " -o " + path(out) + " -p " + profile + " " + path("tgt.png"));
        EXPECT_EQ(r.status, 0) << r.err;
        return r.err;
    };
    const std::string converted = match("adobe.png", "sRGB", "a.png");
    EXPECT_EQ(converted, "lumarix-match: " + path("adobe.png") +
                             ": carries \"Lumarix Adobe RGB (1998) compatible\" (AdobeRGB); "
                             "converted into the working sRGB\n");
    EXPECT_EQ(match("converted.png", "sRGB", "b.png"), "");
    EXPECT_EQ(match("bare.png", "sRGB", "c.png"), "");
    // Conversion inside the program must equal conversion beforehand. The next check is its
    // counterpart: with the same numbers untagged the result must differ, or ignoring the profile
    // would go unnoticed.
    EXPECT_TRUE(decode_image_file(path("a.png")) == decode_image_file(path("b.png")));
    EXPECT_FALSE(decode_image_file(path("a.png")) == decode_image_file(path("c.png")));

    EXPECT_EQ(match("adobe.png", "AdobeRGB", "d.png"),
              "lumarix-match: " + path("adobe.png") +
                  ": carries \"Lumarix Adobe RGB (1998) compatible\", the same as the working "
                  "AdobeRGB; read as it is\n");

    // The TIFF is complete and only the profile in it is short: its first 200 bytes are kept,
    // while the size in its own header still states the full length. The pixels can therefore be
    // read, and match() requires the run to succeed.
    const std::vector<std::uint8_t> cut = encode_tiff(
        rows_of(numbers.mat()), 1, std::span(working_profile_icc(Profile::ProPhoto)).first(200));
    std::ofstream(path("cut.tif"), std::ios::binary)
        .write(reinterpret_cast<const char*>(cut.data()), static_cast<std::streamsize>(cut.size()));
    const std::string ignored = match("cut.tif", "sRGB", "e.png");
    EXPECT_NE(ignored.find("lumarix-match: warning: " + path("cut.tif") +
                           ": its colour profile (an ICC profile) is ignored: it is cut short"),
              std::string::npos)
        << ignored;
    EXPECT_NE(ignored.find("; read as sRGB\n"), std::string::npos) << ignored;
}

TEST_F(LumarixMatch, SixteenBitsOrAQualityTheFormatCannotTakeAreUsageErrors) {
    // 9 lies just below the quality of 10 that is accepted elsewhere in these tests, and 100.5
    // just above 100, so the quality cases probe both ends of the range.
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
    // The extension comes from the format's record and not from the word typed: jpeg gives .jpg,
    // and TIF gives .tif in lower case.
    for (const auto& [format, ext] :
         {std::pair{"jpeg", ".jpg"}, std::pair{"tga", ".tga"}, std::pair{"TIF", ".tif"}}) {
        const Result r = run("-r " + path("ref.png") + " -o " + path("out") + " -f " + format +
                             " " + path("tgt.png") + " " + path("second.png"));
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(fs::exists(path("out/tgt") + ext)) << format;
        EXPECT_TRUE(fs::exists(path("out/second") + ext)) << format;
    }
    // Three formats for two targets make 6 files, so the runs neither overwrite one another nor
    // leave anything else in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(path("out")), fs::directory_iterator()), 6);
}

// lumarix-match's write of a 16-bit PNG that cannot be encoded, here for want of memory (under a
// limit in which the 8-bit one can, as in the export tests): the 8-bit file is written and the
// fallback line goes to standard error, never among what standard output may carry.
TEST_F(LumarixMatch, TheSixteenBitFallbackLineGoesToStandardError) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP()
        << "a sanitizer's allocator keeps freed memory, which the limit leaves no room for";
#endif
    const RgbImage image = test::noise_image(2000, 1500, 3);
    // Measured before the child starts, so that finding the limit does not itself run under it.
    const std::size_t room = test::png_fallback_room(image);
    const cli::OutputFormat png16{&format_at(kFormatPng), 16, 95};
    const test::ChildResult child = test::run_in_child([&]() -> std::string {
        const int out = ::open(path("out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(path("err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Points descriptors 1 and 2 at the two files, which also catches text written below the
        // level of C++ streams.
        if (out < 0 || err < 0 || ::dup2(out, STDOUT_FILENO) < 0 ||
            ::dup2(err, STDERR_FILENO) < 0) {
            return "no files for the standard streams";
        }
        // Set last, immediately before the write, so that the redirection above does not have to
        // fit under it.
        if (!test::limit_data_memory(room)) return "no limit";
        try {
            cli::write_image(path("out.png"), image, png16, 1, Profile::sRGB);
        } catch (const std::exception& e) {
            return std::string("failed: ") + e.what();
        }
        // Text still in the buffer of std::cout would otherwise not be sure to reach out.txt, and
        // the check for an empty file could pass by mistake.
        std::cout.flush();
        return "written";
    });
    ASSERT_TRUE(child.exited_with(0)) << child.status;
    EXPECT_EQ(child.report, "written");
    const auto text = [&](const char* name) {
        std::ifstream in(path(name));
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    EXPECT_EQ(text("err.txt"), "⚠️ PNG 16-bit fallback to 8-bit: std::bad_alloc\n");
    EXPECT_EQ(text("out.txt"), "");
    EXPECT_EQ(cv::imread(path("out.png"), cv::IMREAD_UNCHANGED).depth(), CV_8U);
    // The image has 8 bits per channel to begin with, so the fallback must give back the same
    // pixels and not just a readable file.
    EXPECT_TRUE(decode_image_file(path("out.png")) == image);
}

// The image takes standard output for itself even with standard error closed: what else would be
// printed there then goes nowhere, and no descriptor is left over.
TEST_F(LumarixMatch, StandardOutputIsClaimedWithStandardErrorClosed) {
    const test::ChildResult child = test::run_in_child([&]() -> std::string {
        const int image = ::open(path("image").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // After the copy the first descriptor is closed, so that standard output is the one way
        // left to the file.
        if (image < 0 || ::dup2(image, STDOUT_FILENO) < 0 || ::close(image) != 0) return "no file";
        ::close(STDERR_FILENO);
        // fcntl fails on a number that is not open, so this lists the open descriptors below 1024
        // in ascending order.
        const auto open_descriptors = [] {
            std::vector<int> open;
            for (int fd = 0; fd < 1024; ++fd) {
                if (::fcntl(fd, F_GETFD) != -1) open.push_back(fd);
            }
            return open;
        };
        // Taken with number 2 free. A new descriptor gets the lowest free number, so a file opened
        // carelessly now would become standard error and receive its messages.
        const std::vector<int> before = open_descriptors();
        const std::string claimed = cli::claim_standard_output("/dev/stdout");
        const std::vector<int> after = open_descriptors();
        std::vector<int> added;
        // Needs both ranges sorted, which the ascending scan guarantees.
        std::set_difference(after.begin(), after.end(), before.begin(), before.end(),
                            std::back_inserter(added));
        std::string report = claimed + ", new descriptors:";
        for (const int fd : added) report += " " + std::to_string(fd);
        // Exactly one descriptor may be new, and the returned path must name it: for number 3 that
        // is /dev/fd/3. Otherwise the text collected so far is returned, and the failed comparison
        // in the parent shows it.
        if (added.size() != 1 || claimed != "/dev/fd/" + std::to_string(added[0])) return report;
        struct stat out = {};
        struct stat null = {};
        if (::fstat(STDOUT_FILENO, &out) != 0 || ::stat("/dev/null", &null) != 0) return "no stat";
        // st_rdev identifies the device behind a descriptor, so equal numbers mean that standard
        // output now leads to /dev/null.
        if (out.st_rdev != null.st_rdev) return "standard output is not /dev/null";
        return ::write(added[0], "image", 5) == 5 ? "claimed" : "no write";
    });
    ASSERT_TRUE(child.exited_with(0)) << child.status;
    EXPECT_EQ(child.report, "claimed");
    std::ifstream in(path("image"));
    // Equality shows both that the claimed descriptor leads to the original file and that nothing
    // else was written into it.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
              "image");
}

TEST_F(LumarixMatch, ReadsTgaTargetsAndReferences) {
    const FormatRecord& tga = format_at(kFormatTga);
    lumarix::save_img(test::veined_rgb(40, 64, 5), path("ref.tga"), tga, 95);
    // The helper takes rows before columns, so this target is 33 wide and 21 high, as the output
    // is checked to be below.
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

namespace lumarix {
namespace {

// A deep input, or a 16-bit result, is matched from the samples as read and quantised once: the
// file written is the engine's deep run of both files as read at their own precision.
TEST_F(LumarixMatch, DeepInputsAndSixteenBitResultsAreMatchedAtFullPrecision) {
    cv::Mat ramp(16, 256, CV_16UC3);
    for (int y = 0; y < ramp.rows; ++y) {
        for (int x = 0; x < ramp.cols; ++x) {
            // Reaches 16 x 255 = 4080, the dark end of the 16-bit range. One 8-bit step is 257
            // such units, about 16 columns here, so rounding the input to 8 bits would merge the
            // 256 columns into 17 levels and show in the result.
            const auto v = static_cast<std::uint16_t>(16 * x);
            ramp.at<cv::Vec<std::uint16_t, 3>>(y, x) = {v, static_cast<std::uint16_t>(v / 2),
                                                        static_cast<std::uint16_t>(y * 200)};
        }
    }
    const std::vector<std::uint8_t> png = encode_16bit(ramp, FileType::PNG, 1);
    std::ofstream(path("ramp.png"), std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    const MatchParams params = test::params("sRGB", 0.0, 2.0);
    struct Case {
        std::string reference, target, options;
        int bits;
    };
    const Case cases[] = {
        {"ref.png", "ramp.png", "--bits 16", 16},
        {"ref.png", "ramp.png", "",
         8},  // deep in, 8 bits out: quantised once from the float values
        {"ref.png", "tgt.png", "--bits 16", 16},
        {"ref.png", "ramp.png", "-f tiff --bits 16", 16},
        {"ramp.png", "tgt.png", "", 8},  // a deep reference of an 8-bit PNG target and result
    };
    for (const Case& c : cases) {
        const std::string out = path(
            "deep-out." + std::string(c.options.find("tiff") == std::string::npos ? "png" : "tif"));
        // Structure and grain are spelled out to agree with params above, so the comparison does
        // not rest on the program's defaults.
        const Result r = run("-r " + path(c.reference) + " -o " + out + " -s 2.0 -g 0 " +
                             c.options + " " + path(c.target));
        ASSERT_EQ(r.status, 0) << c.target << " " << c.options << ": " << r.err;
        // Both files are read at their own precision, and c.bits sets the depth of the result, so
        // this value is rounded once, at the end.
        const cv::Mat want = process_samples(decode_samples_file(path(c.reference)),
                                             decode_samples_file(path(c.target)), params, c.bits);
        const cv::Mat got = cv::imread(out, cv::IMREAD_UNCHANGED);
        // Checks depth and channel count, and has to come first: cv::norm throws on matrices of
        // different types.
        ASSERT_EQ(got.type(), want.type()) << c.target << " " << c.options;
        cv::Mat got_rgb;
        // imread returns the channels as BGR, while the engine's result is RGB.
        cv::cvtColor(got, got_rgb, cv::COLOR_BGR2RGB);
        // The largest difference over all samples, so 0 means that the images are identical.
        EXPECT_EQ(cv::norm(got_rgb, want, cv::NORM_INF), 0.0) << c.target << " " << c.options;
    }
}

}  // namespace
}  // namespace lumarix
