// lumarix-match and the files around it: special outputs and inputs, size limits, batches whose
// outputs clash, thread and file-size limits, signals, links and permissions.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "export/image_decoding.hpp"
#include "match_child.hpp"
#include "match_folder.hpp"
#include "support/test_images.hpp"

namespace lumarix {
namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;
using test::MatchChild;
using test::MatchOutcome;
using test::run_match_child;

std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

class CarefulFiles : public test::MatchFolderTest {
  protected:
    void SetUp() override {
        MatchFolderTest::SetUp();
        // Open to the unprivileged user that some tests run as.
        fs::permissions(dir_, fs::perms::all);
    }
    MatchChild child(Args args) const {
        MatchChild c;
        c.args = std::move(args);
        c.folder = dir_.string();
        return c;
    }
    MatchOutcome run(Args args) const { return run_match_child(child(std::move(args))); }
    // The bytes of the plain run's result, to which every other way of writing it must come.
    std::string expected_png() {
        if (expected_.empty()) {
            EXPECT_EQ(run({"-r", "ref.png", "-o", "expected.png", "tgt.png"}).exit_code, 0);
            expected_ = slurp(path("expected.png"));
            fs::remove(path("expected.png"));
        }
        return expected_;
    }
    // Runs a shell command line in the test folder; $M is lumarix-match.
    int shell(const std::string& command) const {
        const std::string line = "cd '" + dir_.string() + "' && M='" LUMARIX_MATCH_PATH "' && " +
                                 command + " 2>>shell-stderr";
        const int raw = std::system(line.c_str());
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_)) {
            names.push_back(e.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    bool any_temporary_file() const {
        for (const auto& e : fs::recursive_directory_iterator(dir_)) {
            if (e.path().extension() == ".tmp") return true;
        }
        return false;
    }

    std::string expected_;
};

// Standard output in the forms a shell gives it, and a FIFO: the whole image arrives there,
// nothing else is mixed into it, and nothing is replaced.
TEST_F(CarefulFiles, SpecialOutputsAreWrittenIntoNotReplaced) {
    const std::string image = expected_png();
    const std::string run_into = "$M -r ref.png tgt.png -o ";
    struct Case {
        const char* what;
        std::string command;
        std::string expected;  // the content of the file "got"
    };
    const Case cases[] = {
        {"> file", run_into + "/dev/stdout > got", image},
        {">> log", "printf 'log\\n' > got && " + run_into + "/dev/stdout >> got", "log\n" + image},
        {"| command", run_into + "/dev/stdout | cat > got", image},
        {"/proc/self/fd/1", run_into + "/proc/self/fd/1 > got", image},
        // The console line has no standard error to go to, and stays out of the image.
        {"2>&-", "{ " + run_into + "/dev/stdout > got 2>&-; }", image},
        {"a FIFO", "mkfifo fifo && { cat fifo > got & " + run_into + "fifo; wait; }", image},
    };
    for (const Case& c : cases) {
        fs::remove(path("got"));
        fs::remove(path("fifo"));
        EXPECT_EQ(shell(c.command), 0) << c.what << ": " << slurp(path("shell-stderr"));
        EXPECT_TRUE(slurp(path("got")) == c.expected) << c.what;
    }
    EXPECT_TRUE(fs::is_fifo(path("fifo")));
    // The console line went to standard error instead.
    EXPECT_TRUE(contains(slurp(path("shell-stderr")), "CPU cores"));
    // A failure names the output as it was given.
    if (fs::is_character_file("/dev/full")) {
        EXPECT_EQ(shell(run_into + "/dev/stdout > /dev/full"), 1);
        EXPECT_TRUE(contains(slurp(path("shell-stderr")),
                             "cannot write /dev/stdout: No space left on device"));
    }
}

TEST_F(CarefulFiles, DeviceOutputsStayDevices) {
    struct Case {
        const char* name;
        unsigned minor;
        int exit_code;
        const char* message;
    };
    const Case cases[] = {{"null", 3, 0, ""}, {"full", 7, 1, "No space left on device"}};
    for (const Case& c : cases) {
        if (::mknod(path(c.name).c_str(), S_IFCHR | 0666, makedev(1, c.minor)) != 0) {
            GTEST_SKIP() << "copies of /dev/null and /dev/full need root to make: "
                         << std::strerror(errno);
        }
        const MatchOutcome r = run({"-r", "ref.png", "-o", c.name, "tgt.png"});
        EXPECT_EQ(r.exit_code, c.exit_code) << c.name << ": " << r.err;
        EXPECT_TRUE(contains(r.err, c.message)) << r.err;
        struct stat info {};
        ASSERT_EQ(::lstat(path(c.name).c_str(), &info), 0);
        EXPECT_TRUE(S_ISCHR(info.st_mode)) << c.name << " was replaced";
    }
}

// A FIFO with no writer as a target or reference would keep open() waiting; each is refused at
// once and a batch goes on with its other targets.
TEST_F(CarefulFiles, InputsThatAreNoRegularFilesAreRefusedAtOnce) {
    ASSERT_EQ(::mkfifo(path("fifo.png").c_str(), 0666), 0);
    fs::create_directory(path("folder.png"));
    fs::create_directory(path("res"));
    struct Case {
        Args args;
        int exit_code;
        std::string message;
        std::vector<std::string> written;  // in res/
    };
    const Case cases[] = {
        {{"-r", "ref.png", "-o", "res/out.png", "fifo.png"},
         1,
         "fifo.png: cannot read the file: "
         "not a regular file (it is a FIFO)",
         {}},
        {{"-r", "fifo.png", "-o", "res/out.png", "tgt.png"}, 1, "not a regular file", {}},
        {{"-r", "folder.png", "-o", "res/out.png", "tgt.png"}, 1, "(it is a folder)", {}},
        {{"-r", "ref.png", "-o", "res", "fifo.png", "tgt.png"}, 1, "(it is a FIFO)", {"tgt.png"}},
    };
    for (const Case& c : cases) {
        fs::remove_all(path("res"));
        fs::create_directory(path("res"));
        const MatchOutcome r = run(c.args);
        EXPECT_EQ(r.exit_code, c.exit_code) << c.args[3] << ": " << r.err << " signal " << r.signal;
        EXPECT_TRUE(contains(r.err, c.message)) << r.err;
        std::vector<std::string> written;
        for (const auto& e : fs::directory_iterator(path("res"))) {
            written.push_back(e.path().filename().string());
        }
        EXPECT_EQ(written, c.written);
    }
}

// A result the chosen format cannot hold is refused before it is processed (the processing
// line never appears), with the format's limit; the size that counts is the result's.
TEST_F(CarefulFiles, ResultsTooLargeForTheFormatAreRefusedBeforeProcessing) {
    write(path("wide.png"), test::uniform_rgb(2, 70'000, {90, 80, 70}));
    write(path("tall.tif"), test::uniform_rgb(1'000'001, 1, {90, 80, 70}));
    struct Case {
        Args args;
        int exit_code;
        const char* message;
    };
    const Case cases[] = {
        {{"-f", "tga", "wide.png"}, 1, "TGA images can be at most 65535 pixels wide and high"},
        {{"-f", "jpeg", "wide.png"}, 1, "JPEG images can be at most 65500 pixels"},
        {{"-f", "png", "tall.tif"}, 1, "PNG images can be at most 1000000 pixels"},
        {{"-f", "tga", "--preview=65535", "wide.png"}, 0, ""},
    };
    for (const Case& c : cases) {
        fs::remove(path("out"));
        Args args = {"-r", "ref.png", "-o", "out"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const MatchOutcome r = run(args);
        EXPECT_EQ(r.exit_code, c.exit_code) << c.args[1] << ": " << r.err;
        EXPECT_TRUE(contains(r.err, c.message)) << r.err;
        if (c.exit_code != 0) {
            EXPECT_EQ(r.out, "") << "processed before the refusal";
            EXPECT_FALSE(fs::exists(path("out")));
        }
    }
    EXPECT_EQ(decode_image_file(path("out")).cols(), 65'535);
}

// Outputs that would overwrite each other or an input are found before anything is read.
TEST_F(CarefulFiles, BatchOutputsThatClashAreRefusedBeforeAnythingIsProcessed) {
    for (const char* folder : {"a", "b", "res", "other"}) fs::create_directory(path(folder));
    for (const char* file : {"a/x.png", "b/x.png", "x.png", "res/src.png", "other/tgt.png"}) {
        fs::copy_file(path("tgt.png"), path(file));
    }
    fs::copy_file(path("tgt.png"), path("x.tga"));  // PNG data, a TGA name
    fs::copy_file(path("tgt.png"), path("src.tga"));
    fs::create_symlink("res/src.png", path("alias.png"));
    struct Case {
        Args outputs_and_targets;
        std::vector<std::string> named;
    };
    const Case cases[] = {
        {{"-o", "res", "a/x.png", "b/x.png"}, {"a/x.png", "b/x.png", "res/x.png"}},
        {{"-o", "res", "-f", "png", "x.png", "x.tga"}, {"x.png", "x.tga", "res/x.png"}},
        {{"-o", "res", "tgt.png", "other/tgt.png"}, {"tgt.png", "other/tgt.png"}},
        {{"-o", "res", "src.tga", "res/src.png"}, {"src.tga", "res/src.png", "overwrite"}},
        {{"-o", "res", "res/src.png", "src.tga"}, {"src.tga", "res/src.png"}},
        {{"-o", "res", "src.tga", "alias.png"}, {"src.tga", "alias.png", "overwrite"}},
        {{"-o", "ref.png", "tgt.png"}, {"tgt.png", "ref.png", "reference"}},
        {{"-o", "res", "tgt.png", "tgt.png"}, {"tgt.png", "res/tgt.png"}},
    };
    const std::string before = slurp(path("res/src.png"));
    for (const Case& c : cases) {
        Args args = {"-r", "ref.png"};
        args.insert(args.end(), c.outputs_and_targets.begin(), c.outputs_and_targets.end());
        const MatchOutcome r = run(args);
        EXPECT_EQ(r.exit_code, 2) << r.err;
        for (const std::string& name : c.named) EXPECT_TRUE(contains(r.err, name)) << r.err;
        EXPECT_EQ(r.out, "") << "something was processed";
        EXPECT_EQ(std::distance(fs::directory_iterator(path("res")), fs::directory_iterator()), 1);
        EXPECT_EQ(slurp(path("res/src.png")), before);
    }
}

// An output is never a file the run reads: a target (its own included), the reference, a mask
// or the look, by its own name or through a symbolic or hard link. Each is refused before any
// image is read, naming the file, and every file stays as it was.
TEST_F(CarefulFiles, OutputsThatAreInputsOfTheRunAreRefused) {
    fs::create_directory(path("d"));
    for (const char* file : {"d/a.png", "d/b.png", "mask.png"}) {
        fs::copy_file(path("tgt.png"), path(file));
    }
    fs::create_hard_link(path("tgt.png"), path("hard.png"));
    fs::create_symlink("tgt.png", path("soft.png"));
    fs::create_symlink("ref.png", path("ref-link.png"));
    ASSERT_EQ(run({"-r", "ref.png", "--save-look", "a.lumalook"}).exit_code, 0);
    struct Case {
        Args args;
        std::vector<std::string> named;
    };
    const Case cases[] = {
        {{"-r", "ref.png", "-o", ".", "tgt.png"}, {"tgt.png", "that target itself"}},
        {{"-r", "ref.png", "-o", "tgt.png", "tgt.png"}, {"tgt.png", "that target itself"}},
        {{"-r", "ref.png", "-o", "d", "d/a.png", "d/b.png"}, {"d/a.png", "that target itself"}},
        {{"-r", "ref.png", "-o", "hard.png", "tgt.png"}, {"hard.png", "that target itself"}},
        {{"-r", "ref.png", "-o", "soft.png", "tgt.png"}, {"soft.png", "that target itself"}},
        {{"-r", "ref.png", "-o", "ref-link.png", "tgt.png"},
         {"ref-link.png", "the reference image ref.png"}},
        {{"-r", "ref.png", "--reference-mask", "mask.png", "-o", "mask.png", "tgt.png"},
         {"the reference mask mask.png"}},
        {{"-r", "ref.png", "--target-mask", "mask.png", "-o", "mask.png", "tgt.png"},
         {"the target mask mask.png"}},
        {{"--look", "a.lumalook", "-o", "a.lumalook", "tgt.png"}, {"the look file a.lumalook"}},
    };
    std::vector<std::pair<std::string, std::string>> before;
    for (const auto& e : fs::recursive_directory_iterator(dir_)) {
        if (e.is_regular_file()) before.emplace_back(e.path().string(), slurp(e.path()));
    }
    for (const Case& c : cases) {
        const MatchOutcome r = run(c.args);
        EXPECT_EQ(r.exit_code, 2) << c.args[3] << ": " << r.err;
        for (const std::string& name : c.named) EXPECT_TRUE(contains(r.err, name)) << r.err;
        EXPECT_TRUE(contains(r.err, "which it would overwrite")) << r.err;
        EXPECT_EQ(r.out, "") << "something was processed";
    }
    for (const auto& [file, bytes] : before) EXPECT_TRUE(slurp(file) == bytes) << file;
    EXPECT_EQ(entries(),
              (std::vector<std::string>{"a.lumalook", "d", "hard.png", "mask.png", "ref-link.png",
                                        "ref.png", "soft.png", "tgt.png"}));
}

// Nor is a look, a LUT or a report written over a file the run reads or writes, nor to
// standard output; each is refused before any image is read and every file stays as it was.
TEST_F(CarefulFiles, SideOutputsThatAreFilesOfTheRunAreRefused) {
    fs::create_hard_link(path("tgt.png"), path("hard.png"));
    fs::create_symlink("ref.png", path("ref-link.png"));
    ASSERT_EQ(run({"-r", "ref.png", "--save-look", "a.lumalook"}).exit_code, 0);
    struct Case {
        Args args;
        std::string named;
    };
    const Case cases[] = {
        {{"-r", "ref.png", "--save-look", "ref-link.png"}, "the reference image ref.png"},
        {{"-r", "ref.png", "--report", "ref.png", "-o", "out.png", "tgt.png"},
         "the reference image ref.png"},
        {{"-r", "ref.png", "--report", "hard.png", "-o", "out.png", "tgt.png"},
         "the target tgt.png"},
        {{"-r", "ref.png", "--save-lut", "out.png", "-o", "out.png", "tgt.png"},
         "the output of tgt.png, out.png"},
        {{"--look", "a.lumalook", "--save-lut", "a.lumalook", "-o", "out.png", "tgt.png"},
         "the look file a.lumalook"},
        {{"-r", "ref.png", "--save-look", "x", "--report", "x", "-o", "out.png", "tgt.png"},
         "also given to --save-look"},
        {{"-r", "ref.png", "--report", "-", "-o", "out.png", "tgt.png"},
         "--report cannot write to standard output"},
        {{"-r", "ref.png", "--save-look", "-"}, "--save-look cannot write to standard output"},
    };
    std::vector<std::pair<std::string, std::string>> before;
    for (const auto& e : fs::directory_iterator(dir_)) {
        if (e.is_regular_file()) before.emplace_back(e.path().string(), slurp(e.path()));
    }
    for (const Case& c : cases) {
        const MatchOutcome r = run(c.args);
        EXPECT_EQ(r.exit_code, 2) << c.named << ": " << r.err;
        EXPECT_TRUE(contains(r.err, c.named)) << r.err;
        EXPECT_EQ(r.out, "") << "something was processed";
    }
    for (const auto& [file, bytes] : before) EXPECT_TRUE(slurp(file) == bytes) << file;
    for (const char* absent : {"out.png", "x", "-"}) EXPECT_FALSE(fs::exists(path(absent)));
}

// An output folder that cannot be written in is said as it is, with the folder's path, before
// any image is read; nothing is written.
TEST_F(CarefulFiles, AnOutputFolderThatCannotBeUsedIsSaidAsItIs) {
    std::ofstream(path("file.txt")) << "a file";
    fs::create_directory(path("closed"));
    fs::create_directory(path("closed/sub"));
    fs::permissions(path("closed"), fs::perms::none);
    fs::create_symlink("loop-b", path("loop-a"));
    fs::create_symlink("loop-a", path("loop-b"));
    std::string deep;
    while (deep.size() <= PATH_MAX) deep += "deep/";
    struct Case {
        std::string output, message, folder;
    };
    const Case cases[] = {
        {"nowhere/out.png", "does not exist", "nowhere"},
        {"file.txt/out.png", "is a file, not a folder", "file.txt"},
        {"file.txt/sub/out.png", "cannot be reached: its path goes through a file, not a folder",
         "file.txt/sub"},
        {"closed/sub/out.png",
         "cannot be reached: a folder on its path may not be searched (permission denied)",
         "closed/sub"},
        {"loop-a/out.png", "cannot be reached: its path has a loop of symbolic links", "loop-a"},
        {deep + "out.png",
         "cannot be reached: its path is too long for the system (at most " +
             std::to_string(PATH_MAX) + " bytes, " + std::to_string(NAME_MAX) +
             " for a name in it)",
         deep.substr(0, deep.size() - 1)},
    };
    for (const Case& c : cases) {
        MatchChild m = child({"-r", "ref.png", "-o", c.output, "tgt.png"});
        m.as_nobody = true;  // root may search any folder
        const MatchOutcome r = run_match_child(m);
        EXPECT_EQ(r.exit_code, 1) << c.folder.substr(0, 20) << ": " << r.err;
        EXPECT_TRUE(contains(r.err, "lumarix-match: tgt.png: the output folder " + c.message +
                                        ": " + c.folder + "\n"))
            << r.err;
        EXPECT_EQ(r.out, "") << "something was processed";
    }
    fs::permissions(path("closed"), fs::perms::owner_all);
    EXPECT_EQ(entries(), (std::vector<std::string>{"closed", "file.txt", "loop-a", "loop-b",
                                                   "ref.png", "tgt.png"}));
    EXPECT_TRUE(fs::is_empty(path("closed/sub")));
}

// A batch's failure to write one file names that file, not the output folder, and the other
// targets are written.
TEST_F(CarefulFiles, ABatchWriteFailureNamesTheFile) {
    fs::create_directory(path("res"));
    fs::copy_file(path("tgt.png"), path("second.png"));
    fs::create_symlink("tgt.png", path("res/tgt.png"));  // a link to itself: never writable
    const MatchOutcome r = run({"-r", "ref.png", "-o", "res", "tgt.png", "second.png"});
    EXPECT_EQ(r.exit_code, 1) << r.err;
    EXPECT_TRUE(contains(r.err,
                         "lumarix-match: tgt.png: cannot write res/tgt.png: "
                         "Too many levels of symbolic links\n"))
        << r.err;
    EXPECT_TRUE(cv::imread(path("res/second.png")).cols > 0);
}

// Grain and structure take what the application's sliders offer, and nothing else.
TEST_F(CarefulFiles, StrengthsOutsideTheSlidersAreRefused) {
    struct Case {
        Args options;
        int exit_code;
        std::string message;
    };
    const std::string grain =
        "takes a strength from 0 to 4.0, the range of the application's "
        "slider, not '";
    const std::string structure =
        "takes a strength from 0 to 5.0, the range of the "
        "application's slider, not '";
    const Case cases[] = {
        {{"-g", "-1"}, 2, "-g " + grain + "-1'"},
        {{"-s", "-50"}, 2, "-s " + structure + "-50'"},
        {{"-s", "1e308"}, 2, "-s " + structure + "1e308'"},
        {{"--grain", "4.01"}, 2, "--grain " + grain + "4.01'"},
        {{"--structure=5.5"}, 2, "--structure " + structure + "5.5'"},
        {{"-g", "inf"}, 2, "-g " + grain + "inf'"},
        {{"-s", "-0x1p-1074"}, 2, "-s " + structure},
        {{"-g", "4", "-s", "5"}, 0, ""},
        {{"-g", "0", "-s", "0"}, 0, ""},
    };
    for (const Case& c : cases) {
        fs::remove(path("out.png"));
        Args args = {"-r", "ref.png", "-o", "out.png"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back("tgt.png");
        const MatchOutcome r = run(args);
        EXPECT_EQ(r.exit_code, c.exit_code) << c.options[0] << ": " << r.err;
        EXPECT_TRUE(contains(r.err, c.message)) << r.err;
        EXPECT_EQ(fs::exists(path("out.png")), c.exit_code == 0) << c.options[0];
    }
}

// An output named as an image format that cannot be written is refused unless --format says
// what to write under that name; a name of no image format is written as PNG.
TEST_F(CarefulFiles, OutputNamesOfFormatsNotWrittenAreRefused) {
    struct Case {
        Args options;
        std::string output;
        int exit_code;
        std::string message;  // or the first bytes of the file written
    };
    const Case cases[] = {
        {{},
         "out.webp",
         2,
         "the output out.webp is named as WebP, which lumarix-match cannot write"},
        {{}, "out.GIF", 2, "named as GIF"},
        {{}, "out.heic", 2, "named as HEIF"},
        {{"-f", "png"}, "out.gif", 0, "\x89PNG"},
        {{"--format=jpeg"}, "out.webp", 0, "\xff\xd8\xff"},
        {{}, "out", 0, "\x89PNG"},
        {{}, "out.data", 0, "\x89PNG"},
    };
    for (const Case& c : cases) {
        Args args = {"-r", "ref.png", "-o", c.output};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back("tgt.png");
        const MatchOutcome r = run(args);
        EXPECT_EQ(r.exit_code, c.exit_code) << c.output << ": " << r.err;
        if (c.exit_code == 0) {
            EXPECT_EQ(slurp(path(c.output)).rfind(c.message, 0), 0u) << c.output;
            fs::remove(path(c.output));
        } else {
            EXPECT_TRUE(contains(r.err, c.message)) << r.err;
            EXPECT_TRUE(contains(r.err, ".png, .jpg, .tif, .tga or .bmp, or give --format"))
                << r.err;
            EXPECT_FALSE(fs::exists(path(c.output)));
        }
    }
}

// "-" as the output is standard output; as an input it is refused, since images are read from
// files only. No file named "-" is made either way.
TEST_F(CarefulFiles, ADashIsStandardOutputAndNoInput) {
    EXPECT_EQ(shell("$M -r ref.png -o - tgt.png > got"), 0) << slurp(path("shell-stderr"));
    EXPECT_TRUE(slurp(path("got")) == expected_png());
    EXPECT_EQ(shell("$M -r ref.png -o - tgt.png > tgt.png"), 2) << "standard output is the target";
    const std::string dash = "cannot be read from standard input ('-'): give its file's name";
    struct Case {
        Args args;
        std::string message;
    };
    const Case cases[] = {
        {{"-r", "-", "-o", "out.png", "ref.png"}, "the reference " + dash},
        {{"-r", "ref.png", "-o", "out.png", "-"}, "a target " + dash},
        {{"-r", "ref.png", "-o", "res", "ref.png", "-"}, "a target " + dash},
        {{"-r", "ref.png", "--target-mask", "-", "-o", "out.png", "ref.png"},
         "the target mask " + dash},
        {{"--look", "-", "-o", "out.png", "ref.png"}, "a look " + dash},
    };
    for (const Case& c : cases) {
        const MatchOutcome r = run(c.args);
        EXPECT_EQ(r.exit_code, 2) << r.err;
        EXPECT_TRUE(contains(r.err, c.message)) << r.err;
    }
    EXPECT_FALSE(fs::exists(path("-")));
    EXPECT_FALSE(fs::exists(path("out.png")));
}

// Under a process limit the system refuses threads; the run goes on with those it has, down
// to the main thread alone, and the result is the same image.
TEST_F(CarefulFiles, AThreadLimitGivesTheSameImage) {
    const std::string image = expected_png();
    for (const rlim_t processes : {1, 2, 4, 8}) {
        for (const char* workers : {"1", "3", "16"}) {
            MatchChild c = child({"-r", "ref.png", "-o", "limited.png", "-j", workers, "tgt.png"});
            c.processes = processes;
            c.as_nobody = true;
            const MatchOutcome r = run_match_child(c);
            EXPECT_EQ(r.exit_code, 0) << processes << " processes, -j " << workers << ": " << r.err
                                      << " signal " << r.signal;
            EXPECT_TRUE(slurp(path("limited.png")) == image) << processes << ", -j " << workers;
            fs::remove(path("limited.png"));
        }
    }
}

// Under a small address space, thread stacks and images may not fit: the run ends with its
// result or with a clear error, never with an abort.
TEST_F(CarefulFiles, AMemoryLimitEndsWithTheResultOrAClearError) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's runtime reserves more address space than the limits allow";
#endif
    write(path("large.png"), test::veined_rgb(1500, 2000, 4));
    for (const rlim_t mebibytes : {300, 500, 700, 900}) {
        MatchChild limited = child({"-r", "ref.png", "-o", "out.png", "-j", "16", "large.png"});
        limited.address_space = mebibytes << 20;
        const MatchOutcome r = run_match_child(limited);
        EXPECT_EQ(r.signal, 0) << mebibytes << " MiB: " << r.err;
        EXPECT_TRUE(r.exit_code == 0 || (r.exit_code == 1 && contains(r.err, "memory")))
            << mebibytes << " MiB: exit " << r.exit_code << ": " << r.err;
        EXPECT_FALSE(any_temporary_file());
    }
}

TEST_F(CarefulFiles, AFileSizeLimitIsAClearErrorAndLeavesNoTemporaryFile) {
    const std::string old_output = "an older result";
    struct Case {
        Args options;
        bool existing;
        std::string output;
    };
    const Case cases[] = {{{}, false, "out.png"},
                          {{}, true, "out.png"},
                          {{"--bits", "16"}, true, "out.png"},
                          {{"-f", "tiff"}, false, "out.tif"}};
    for (const Case& c : cases) {
        fs::remove(path(c.output));
        if (c.existing) std::ofstream(path(c.output)) << old_output;
        Args args = {"-r", "ref.png", "-o", c.output, "tgt.png"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        MatchChild limited = child(args);
        limited.file_size = 4096;
        const MatchOutcome r = run_match_child(limited);
        EXPECT_EQ(r.exit_code, 1) << r.err << " signal " << r.signal;
        EXPECT_TRUE(contains(r.err, "File too large")) << r.err;
        EXPECT_FALSE(any_temporary_file());
        EXPECT_EQ(c.existing ? slurp(path(c.output)) : "", c.existing ? old_output : "");
        EXPECT_EQ(fs::exists(path(c.output)), c.existing);
    }
}

// A file-size limit with room for the 8-bit PNG of a noisy result but not for its 16-bit PNG:
// the 16-bit file cannot be written, so the run fails, and no 8-bit file takes its place.
TEST_F(CarefulFiles, ASixteenBitPngOverTheFileSizeLimitIsNotWrittenAtEightBits) {
    write(path("noise.png"), test::random_rgb(200, 240, 9));
    write(path("noisy-ref.png"), test::random_rgb(60, 80, 8));
    std::size_t size[2] = {};
    for (int deep = 0; deep < 2; ++deep) {
        const MatchOutcome r = run(
            {"-r", "noisy-ref.png", "-o", "sized.png", "--bits", deep ? "16" : "8", "noise.png"});
        ASSERT_EQ(r.exit_code, 0) << r.err;
        size[deep] = fs::file_size(path("sized.png"));
    }
    ASSERT_GT(size[1], size[0] + 64 * 1024);
    const std::string old_output = "an older result";
    std::ofstream(path("out.png")) << old_output;
    MatchChild limited =
        child({"-r", "noisy-ref.png", "-o", "out.png", "--bits", "16", "noise.png"});
    limited.file_size = (size[0] + size[1]) / 2;
    const MatchOutcome r = run_match_child(limited);
    EXPECT_EQ(r.exit_code, 1) << r.err << " signal " << r.signal;
    EXPECT_TRUE(contains(r.err, "File too large")) << r.err;
    EXPECT_FALSE(contains(r.out + r.err, "fallback")) << r.out << r.err;
    EXPECT_TRUE(slurp(path("out.png")) == old_output);
    EXPECT_FALSE(any_temporary_file());
}

// lumarix-match handles SIGINT, SIGTERM and SIGHUP (to remove a temporary file) unless one is
// ignored when it starts, and ends by the signal it got. It waits here on a FIFO without a
// reader, after its work.
TEST_F(CarefulFiles, InterruptionsEndTheRunWithTheSignalsStatus) {
#if defined(__SANITIZE_THREAD__)
    // The thread checker holds a signal that comes while its process is blocked opening a FIFO
    // until the open returns, which here it never does.
    GTEST_SKIP() << "a signal during a blocked open is not delivered under the thread checker";
#endif
    ASSERT_EQ(::mkfifo(path("fifo.png").c_str(), 0666), 0);
    const auto bit = [](int s) { return 1ull << (s - 1); };
    struct Case {
        int sent;
        std::vector<int> ignored;
    };
    const Case cases[] = {{SIGINT, {}}, {SIGTERM, {}}, {SIGHUP, {}}, {SIGTERM, {SIGHUP}}};
    for (const Case& c : cases) {
        MatchChild waiting = child({"-r", "ref.png", "-o", "fifo.png", "tgt.png"});
        waiting.ignored_signals = c.ignored;
        const pid_t pid = test::start_match(waiting);
        test::SignalMasks masks;
        for (int i = 0; i < 3000 && (masks.caught & bit(SIGTERM)) == 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            masks = test::signal_masks(pid);
        }
        for (const int s : {SIGINT, SIGTERM, SIGHUP}) {
            const bool ignored =
                std::find(c.ignored.begin(), c.ignored.end(), s) != c.ignored.end();
            EXPECT_EQ((masks.caught & bit(s)) != 0, !ignored) << strsignal(s);
            EXPECT_EQ((masks.ignored & bit(s)) != 0, ignored) << strsignal(s);
        }
        EXPECT_NE(masks.ignored & bit(SIGXFSZ), 0u) << "a file-size limit would end the process";
        ::kill(pid, c.sent);
        const MatchOutcome r = test::finish_match(pid, waiting);
        EXPECT_EQ(r.signal, c.sent) << "exit " << r.exit_code << ": " << r.err;
        EXPECT_EQ(entries(), (std::vector<std::string>{"fifo.png", "ref.png", "tgt.png"}));
    }
}

TEST_F(CarefulFiles, LinksAndPermissionsOfTheOutput) {
    std::ofstream(path("locked.png")) << "kept";
    fs::permissions(path("locked.png"),
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::create_symlink("loop-b.png", path("loop-a.png"));
    fs::create_symlink("loop-a.png", path("loop-b.png"));
    std::ofstream(path("real.png")) << "old";
    fs::create_symlink("real.png", path("link.png"));
    struct Case {
        const char* output;
        bool as_nobody;
        int exit_code;
        const char* message;
    };
    const Case cases[] = {
        {"locked.png", true, 1, "Permission denied"},
        {"loop-a.png", false, 1, "Too many levels of symbolic links"},
        {"link.png", false, 0, ""},
    };
    for (const Case& c : cases) {
        MatchChild m = child({"-r", "ref.png", "-o", c.output, "tgt.png"});
        m.as_nobody = c.as_nobody;
        const MatchOutcome r = run_match_child(m);
        EXPECT_EQ(r.exit_code, c.exit_code) << c.output << ": " << r.err;
        EXPECT_TRUE(contains(r.err, c.message)) << r.err;
    }
    EXPECT_EQ(slurp(path("locked.png")), "kept");
    EXPECT_TRUE(fs::is_symlink(path("loop-a.png")) && fs::is_symlink(path("loop-b.png")));
    EXPECT_TRUE(fs::is_symlink(path("link.png")));
    EXPECT_TRUE(slurp(path("real.png")) == expected_png());
    EXPECT_FALSE(any_temporary_file());
}

// Errors of the command line that need no image are found before any is read: the reference
// here does not exist, and reading it would end with status 1.
TEST_F(CarefulFiles, UsageErrorsComeBeforeAnyDecoding) {
    const Args cases[] = {
        {"-r", "missing.png", "-o", "", "tgt.png"},
        {"-r", "missing.png", "-o", "no-such-folder/", "tgt.png"},
        {"-r", "", "-o", "out.png", "tgt.png"},
        {"-r", "missing.png", "-o", "out.png", ""},
        {"-r", "missing.png", "-o", "out.png", "tgt.png", "tgt.png"},
    };
    for (const Args& args : cases) {
        const MatchOutcome r = run(args);
        EXPECT_EQ(r.exit_code, 2) << args[3] << ": " << r.err;
        EXPECT_FALSE(contains(r.err, "missing.png: ")) << r.err;
    }
}

// A number after --preview is its size; --preview=SIZE and -- leave a target named by digits
// alone.
TEST_F(CarefulFiles, PreviewSizeAndTargetsNamedByDigits) {
    fs::copy_file(path("tgt.png"), path("123"));
    struct Case {
        Args options;
        int exit_code;
        int width;  // of the result; 0 when none
    };
    const Case cases[] = {
        {{"--preview=35", "123"}, 0, 35},
        {{"--preview", "35", "123"}, 0, 35},
        {{"--preview", "--", "123"}, 0, 70},
        {{"--preview", "123"}, 2, 0},  // 123 is the size, and no target is left
    };
    for (const Case& c : cases) {
        fs::remove(path("out.png"));
        Args args = {"-r", "ref.png", "-o", "out.png"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const MatchOutcome r = run(args);
        EXPECT_EQ(r.exit_code, c.exit_code) << c.options[0] << " " << c.options[1] << ": " << r.err;
        EXPECT_EQ(c.width ? cv::imread(path("out.png")).cols : 0, c.width);
    }
    EXPECT_TRUE(contains(run({"--help"}).out, "--preview=SIZE"));
}

}  // namespace
}  // namespace lumarix
