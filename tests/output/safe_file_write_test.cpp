/*
 * Checks write_file_safely against real files and folders: plain writes, links, awkward names and
 * places that refuse the write. Where an old file is at stake, a test puts known bytes in place,
 * makes the folder or file system refuse, collects the message through failure_of, and then checks
 * that the old bytes and the folder's listing are as before. Tests that need a mount or a change
 * of user skip themselves where the system does not permit it.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "output/safe_file_write.hpp"
#include "tests/support/test_support.hpp"

namespace lumarix {
namespace {

namespace fs = std::filesystem;
using test::folder_entries;
using test::read_bytes;
using test::SmallFileSystem;
using test::TempFolder;
using test::write_bytes;

// Each value is cut to its low byte: with seed 1, index 8 gives 249 and index 9 gives 280 - 256 =
// 24. Two different seeds give different bytes at every index, so old and new contents cannot be
// confused.
std::vector<std::uint8_t> bytes_of(std::size_t count, std::uint8_t seed) {
    std::vector<std::uint8_t> bytes(count);
    for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(i * 31 + seed);
    return bytes;
}

// The message of the FileWriteError that `write` raises, or "" when it raises none.
template <class Write>
std::string failure_of(Write write) {
    // Only FileWriteError becomes text; an exception of another type passes through and fails the
    // test.
    try {
        write();
    } catch (const FileWriteError& e) {
        return e.what();
    }
    return "";
}

TEST(SafeFileWrite, WritesANewFileAndReplacesAnOldOne) {
    TempFolder folder;
    const fs::path target = folder.path() / "out.bin";
    const auto first = bytes_of(5000, 1);
    write_file_safely(target, first);
    EXPECT_EQ(read_bytes(target), first);
    // The second content is much shorter, so a file overwritten without being cut to 300 bytes
    // would fail the comparison.
    const auto second = bytes_of(300, 2);
    write_file_safely(target, second);
    EXPECT_EQ(read_bytes(target), second);
    // The listing also shows that no temporary file stays beside the target.
    EXPECT_EQ(folder_entries(folder.path()), std::vector<std::string>{"out.bin"});
}

TEST(SafeFileWrite, AReplacedFileKeepsItsPermissions) {
    TempFolder folder;
    const fs::path target = folder.path() / "kept.bin";
    write_bytes(target, bytes_of(10, 3));
    // With the common umask of 022 a fresh file would get 0644, so 0640 shows that the mode came
    // from the old file.
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    write_file_safely(target, bytes_of(20, 4));
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
}

TEST(SafeFileWrite, ALinkIsFollowedAndStaysALink) {
    TempFolder folder;
    const fs::path real = folder.path() / "real.bin";
    const fs::path link = folder.path() / "link.bin";
    write_bytes(real, bytes_of(10, 5));
    fs::create_symlink(real, link);
    const auto bytes = bytes_of(40, 6);
    write_file_safely(link, bytes);
    // A rename onto the link itself would leave a regular file here and the old bytes in real.bin.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(read_bytes(real), bytes);
}

TEST(SafeFileWrite, NamesWithOtherScriptsWork) {
    TempFolder folder;
    const fs::path target = folder.path() / "текстура мрамор 🎨.bin";
    const auto bytes = bytes_of(100, 7);
    write_file_safely(target, bytes);
    EXPECT_EQ(read_bytes(target), bytes);
}

TEST(SafeFileWrite, TheLongestFileNameWorks) {
    TempFolder folder;
    // The name is 251 + 4 = 255 bytes, the usual Linux limit, so a temporary name made by
    // lengthening it would be refused.
    const fs::path target = folder.path() / (std::string(251, 'n') + ".png");
    const auto bytes = bytes_of(100, 15);
    write_file_safely(target, bytes);
    EXPECT_EQ(read_bytes(target), bytes);
    EXPECT_EQ(folder_entries(folder.path()).size(), 1u);
}

TEST(SafeFileWrite, AMissingFolderIsNamedAndNothingIsCreated) {
    TempFolder folder;
    const fs::path target = folder.path() / "no-such-folder" / "out.bin";
    const std::string message = failure_of([&] { write_file_safely(target, bytes_of(10, 8)); });
    EXPECT_NE(message.find("folder does not exist"), std::string::npos) << message;
    EXPECT_TRUE(folder_entries(folder.path()).empty());
}

TEST(SafeFileWrite, AFullFileSystemKeepsTheOldFileAndLeavesNothingBeside) {
    SmallFileSystem fs_small(64 * 1024);
    if (!fs_small.mounted()) GTEST_SKIP() << fs_small.error();
    const fs::path target = fs_small.path() / "image.png";
    // The old 20 KiB fit into the 64 KiB file system; the later 200 KiB would not fit even if it
    // were empty.
    const auto old_bytes = bytes_of(20 * 1024, 9);
    write_file_safely(target, old_bytes);
    const std::string message =
        failure_of([&] { write_file_safely(target, bytes_of(200 * 1024, 10)); });
    EXPECT_NE(message.find("No space left on device"), std::string::npos) << message;
    EXPECT_NE(message.find(target.string()), std::string::npos) << message;
    EXPECT_EQ(read_bytes(target), old_bytes);
    EXPECT_EQ(folder_entries(fs_small.path()), std::vector<std::string>{"image.png"});
}

TEST(SafeFileWrite, AReadOnlyFileSystemKeepsTheOldFile) {
    SmallFileSystem fs_small(64 * 1024);
    if (!fs_small.mounted()) GTEST_SKIP() << fs_small.error();
    const fs::path target = fs_small.path() / "image.tif";
    const auto old_bytes = bytes_of(1000, 11);
    write_file_safely(target, old_bytes);
    // The remount has to follow the first write, which needs a writable file system.
    if (!fs_small.make_read_only()) GTEST_SKIP() << fs_small.error();
    const std::string message = failure_of([&] { write_file_safely(target, bytes_of(10, 12)); });
    EXPECT_NE(message.find("Read-only file system"), std::string::npos) << message;
    EXPECT_EQ(read_bytes(target), old_bytes);
    EXPECT_EQ(folder_entries(fs_small.path()), std::vector<std::string>{"image.tif"});
}

// Root writes anywhere; an unprivileged child process meets the permission bits.
TEST(SafeFileWrite, AFolderWithoutWritePermissionKeepsTheOldFile) {
    TempFolder folder;
    const fs::path target = folder.path() / "locked.bin";
    const auto old_bytes = bytes_of(500, 13);
    write_bytes(target, old_bytes);
    // Not writable even by its owner, who is the unprivileged user when the test is not root.
    ASSERT_EQ(::chmod(folder.path().c_str(), 0555), 0);
    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipe_fds[0]);
        // This text stays in place when the change of user fails, and the parent skips the test on
        // seeing it.
        std::string message = "could not drop privileges";
        // The group goes first, because after setuid the process may no longer change it.
        if (::setgid(65534) == 0 && ::setuid(65534) == 0) {
            message = failure_of([&] { write_file_safely(target, bytes_of(10, 14)); });
        }
        // The child leaves through _exit, so it neither runs the TempFolder destructor on the
        // shared folder nor carries on with the remaining tests.
        const ssize_t n = ::write(pipe_fds[1], message.data(), message.size());
        ::_exit(n == static_cast<ssize_t>(message.size()) ? 0 : 1);
    }
    ::close(pipe_fds[1]);
    std::string message;
    char buffer[512];
    // Reading ends when no write end is open, which is why the parent closes its own beforehand.
    for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;)
        message.append(buffer, n);
    ::close(pipe_fds[0]);
    // The folder becomes writable again before the checks, since otherwise a user other than root
    // could not delete locked.bin at cleanup.
    int status = 0;
    ::waitpid(child, &status, 0);
    ::chmod(folder.path().c_str(), 0755);
    if (message == "could not drop privileges") GTEST_SKIP() << message;
    EXPECT_NE(message.find("Permission denied"), std::string::npos) << message;
    EXPECT_EQ(read_bytes(target), old_bytes);
    EXPECT_EQ(folder_entries(folder.path()), std::vector<std::string>{"locked.bin"});
}

}  // namespace
}  // namespace lumarix
