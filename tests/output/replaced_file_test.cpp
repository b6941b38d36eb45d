// What a replaced file keeps, and which files are not replaced at all.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "output/safe_file_write.hpp"
#include "tests/support/test_support.hpp"

namespace lumarix {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using test::folder_entries;
using test::read_bytes;
using test::run_unprivileged;
using test::TempFolder;
using test::write_bytes;

const Bytes kOld = {'o', 'l', 'd'};
const Bytes kNew = {'n', 'e', 'w', ' ', 'i', 'm', 'a', 'g', 'e'};

std::string failure_of(const fs::path& target) {
    return test::write_failure(target, kNew);
}

struct stat status_of(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info;
}

// Root can give the file to another user first; anyone else keeps their own files' owner.
TEST(ReplacedFile, KeepsItsModeAndWhereThatIsAllowedItsOwnerAndGroup) {
    const bool root = ::geteuid() == 0;
    const uid_t owner = root ? test::kNobody : ::geteuid();
    const gid_t group = root ? test::kNobody : ::getegid();
    for (const mode_t mode : {0640, 0604, 0600, 0755, 04755, 02750}) {
        for (const bool through_link : {false, true}) {
            TempFolder folder;
            const fs::path file = folder.path() / "texture.png";
            write_bytes(file, kOld);
            ASSERT_EQ(::chown(file.c_str(), owner, group), 0);
            ASSERT_EQ(::chmod(file.c_str(), mode), 0);
            const fs::path written_at = through_link ? folder.path() / "link.png" : file;
            if (through_link) fs::create_symlink("texture.png", written_at);
            ASSERT_EQ(failure_of(written_at), "");
            EXPECT_EQ(read_bytes(file), kNew);
            const struct stat after = status_of(file);
            EXPECT_EQ(after.st_mode & 07777, mode) << std::oct << mode;
            EXPECT_EQ(after.st_uid, owner) << std::oct << mode;
            EXPECT_EQ(after.st_gid, group) << std::oct << mode;
        }
    }
}

// A user who may write another user's file, but not give a file away, becomes its owner: the
// replacement is a new file of theirs, with the old mode.
TEST(ReplacedFile, AnOwnerThatCannotBeKeptBecomesTheWriters) {
    if (::geteuid() != 0) GTEST_SKIP() << "a file of another user can only be made by root";
    TempFolder folder;
    ASSERT_EQ(::chmod(folder.path().c_str(), 0777), 0);
    const fs::path file = folder.path() / "shared.png";
    write_bytes(file, kOld);
    ASSERT_EQ(::chmod(file.c_str(), 0666), 0);
    const test::ChildResult child = run_unprivileged([&] { return failure_of(file); });
    ASSERT_TRUE(child.exited_with(0));
    EXPECT_EQ(child.report, "");
    EXPECT_EQ(read_bytes(file), kNew);
    const struct stat after = status_of(file);
    EXPECT_EQ(after.st_uid, test::kNobody);
    EXPECT_EQ(after.st_mode & 07777, 0666u);
}

// Refused as writing in place would refuse it, though the folder would allow the rename; root,
// whom writing in place does not refuse, replaces it and it stays read-only.
TEST(ReplacedFile, AFileTheUserMayNotWriteIsNotReplaced) {
    TempFolder folder;
    ASSERT_EQ(::chmod(folder.path().c_str(), 0777), 0);
    const fs::path file = folder.path() / "locked.png";
    write_bytes(file, kOld);
    ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
    const test::ChildResult child = run_unprivileged([&] { return failure_of(file); });
    if (child.report == "could not drop privileges") GTEST_SKIP() << child.report;
    EXPECT_NE(child.report.find("Permission denied"), std::string::npos) << child.report;
    EXPECT_EQ(read_bytes(file), kOld);
    EXPECT_EQ(folder_entries(folder.path()), std::vector<std::string>{"locked.png"});
    if (::geteuid() != 0) return;
    EXPECT_EQ(failure_of(file), "");
    EXPECT_EQ(read_bytes(file), kNew);
    EXPECT_EQ(status_of(file).st_mode & 07777, 0444u);
}

}  // namespace
}  // namespace lumarix
