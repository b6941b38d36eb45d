// Writes cut short by the system: a file-size limit, and a signal while the temporary file
// exists. Each runs in a child process, which takes the limits and the signal handlers.

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

#include "output/interrupt_cleanup.hpp"
#include "output/safe_file_write.hpp"
#include "tests/support/test_support.hpp"

namespace lumarix {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using test::folder_entries;
using test::read_bytes;
using test::run_in_child;
using test::TempFolder;
using test::write_bytes;

constexpr rlim_t kFileSizeLimit = 4096;
const Bytes kOld(100, 'o');
const Bytes kLarge(64 * 1024, 'n');  // over the limit

void limit_file_size() {
    const rlimit limit{kFileSizeLimit, kFileSizeLimit};
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

std::string failure_of(const fs::path& target) {
    return test::write_failure(target, kLarge);
}

// Without a handler for SIGXFSZ the process would be ended at the limit; a program that wants
// an error instead ignores it, and the write then fails with EFBIG.
TEST(InterruptedWrite, AFileSizeLimitIsAnErrorAndLeavesTheOldFile) {
    for (const bool existing : {true, false}) {
        TempFolder folder;
        const fs::path target = folder.path() / "out.png";
        if (existing) write_bytes(target, kOld);
        const test::ChildResult child = run_in_child([&] {
            std::signal(SIGXFSZ, SIG_IGN);
            limit_file_size();
            return failure_of(target);
        });
        ASSERT_TRUE(child.exited_with(0)) << child.status;
        EXPECT_NE(child.report.find("File too large"), std::string::npos) << child.report;
        EXPECT_NE(child.report.find("4096 of 65536 bytes written"), std::string::npos)
            << child.report;
        if (existing) {
            EXPECT_EQ(read_bytes(target), kOld);
            EXPECT_EQ(folder_entries(folder.path()), std::vector<std::string>{"out.png"});
        } else {
            EXPECT_TRUE(folder_entries(folder.path()).empty());
        }
    }
}

// The signal that the child turns SIGXFSZ into; set before the child's write.
volatile std::sig_atomic_t interruption = 0;

extern "C" void raise_interruption(int) {
    std::raise(interruption);
}

// A signal in the middle of the write, when the temporary file exists, given at a known moment:
// the file-size limit is reached while writing the temporary file, and the SIGXFSZ it brings is
// turned into the signal under test.
TEST(InterruptedWrite, ASignalRemovesTheTemporaryFileAndEndsTheProcessByThatSignal) {
    struct Case {
        int signal_number;
        bool ignored_before;  // as under nohup
    };
    const Case cases[] = {{SIGINT, false}, {SIGTERM, false}, {SIGHUP, false}, {SIGHUP, true}};
    for (const Case& c : cases) {
        TempFolder folder;
        const fs::path target = folder.path() / "out.png";
        write_bytes(target, kOld);
        const test::ChildResult child = run_in_child([&] {
            std::signal(c.signal_number, c.ignored_before ? SIG_IGN : SIG_DFL);
            install_interrupt_cleanup();
            interruption = c.signal_number;
            std::signal(SIGXFSZ, raise_interruption);
            limit_file_size();
            return failure_of(target);
        });
        const std::string what =
            strsignal(c.signal_number) + std::string(c.ignored_before ? ", ignored before" : "");
        if (c.ignored_before) {
            // The signal stays ignored: the write fails at the limit and cleans up by itself.
            EXPECT_TRUE(child.exited_with(0)) << what;
            EXPECT_NE(child.report.find("File too large"), std::string::npos) << child.report;
        } else {
            EXPECT_TRUE(child.killed_by(c.signal_number)) << what << ": " << child.status;
        }
        EXPECT_EQ(read_bytes(target), kOld) << what;
        EXPECT_EQ(folder_entries(folder.path()), std::vector<std::string>{"out.png"}) << what;
    }
}

// Without the cleanup installed (as in the desktop application) the library handles no signal.
TEST(InterruptedWrite, NoHandlerIsInstalledUnlessAsked) {
    TempFolder folder;
    const fs::path target = folder.path() / "out.png";
    const test::ChildResult child = run_in_child([&] {
        std::signal(SIGTERM, SIG_DFL);
        interruption = SIGTERM;
        std::signal(SIGXFSZ, raise_interruption);
        limit_file_size();
        return failure_of(target);
    });
    EXPECT_TRUE(child.killed_by(SIGTERM));
    // The temporary file is left behind, as after SIGKILL.
    ASSERT_EQ(folder_entries(folder.path()).size(), 1u);
    EXPECT_NE(folder_entries(folder.path())[0].find(".tmp"), std::string::npos);
}

}  // namespace
}  // namespace lumarix
