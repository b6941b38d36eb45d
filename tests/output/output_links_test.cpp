// Writing through symbolic links: the file a link names is written, a link itself never
// replaced; loops and broken chains are refused, and so is a link planted by another user in a
// sticky folder that anyone may write to.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "output/safe_file_write.hpp"
#include "tests/support/test_support.hpp"

namespace lumarix {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using test::read_bytes;
using test::TempFolder;
using test::write_bytes;

const Bytes kOld = {'o', 'l', 'd'};
const Bytes kNew = {'n', 'e', 'w', ' ', 'i', 'm', 'a', 'g', 'e'};

std::string failure_of(const fs::path& target) {
    return test::write_failure(target, kNew);
}

// Every name under `folder`, links not followed, as paths relative to it.
std::vector<std::string> everything_under(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        names.push_back(entry.path().lexically_relative(folder).string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

void link(const fs::path& dir, const std::string& name, const std::string& to) {
    fs::create_symlink(to, dir / name);
}

TEST(OutputLinks, TheFileALinkNamesIsWrittenAndTheLinkStays) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> make;
        std::string write_at;
        std::string lands_in;  // "" when the write is refused
        std::string failure;
    };
    const Case cases[] = {
        {"a live link", [](const fs::path& d) { link(d, "link.png", "real.png"); }, "link.png",
         "real.png", ""},
        {"a chain of relative links",
         [](const fs::path& d) {
             link(d, "a", "b");
             link(d, "b", "sub/c");
             link(d / "sub", "c", "../real.png");
         },
         "a", "real.png", ""},
        {"a dangling link", [](const fs::path& d) { link(d, "link.png", "sub/new.png"); },
         "link.png", "sub/new.png", ""},
        {"a dangling absolute link",
         [](const fs::path& d) { link(d, "link.png", (d / "sub" / "abs.png").string()); },
         "link.png", "sub/abs.png", ""},
        {"a link to a folder on the way", [](const fs::path& d) { link(d, "dir", "sub"); },
         "dir/x.png", "sub/x.png", ""},
        {"a loop",
         [](const fs::path& d) {
             link(d, "a", "b");
             link(d, "b", "a");
         },
         "a", "", "Too many levels of symbolic links"},
        {"a link to itself", [](const fs::path& d) { link(d, "self", "self"); }, "self", "",
         "Too many levels of symbolic links"},
        {"a broken chain",
         [](const fs::path& d) {
             link(d, "a", "b");
             link(d, "b", "gone/x.png");
         },
         "a", "", "the folder does not exist: "},
        {"a link to a folder", [](const fs::path& d) { link(d, "a", "sub"); }, "a", "",
         "Is a directory"},
        {"a link through a file", [](const fs::path& d) { link(d, "a", "real.png/x"); }, "a", "",
         "Not a directory"},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        const fs::path& d = folder.path();
        fs::create_directory(d / "sub");
        write_bytes(d / "real.png", kOld);
        c.make(d);
        const std::vector<std::string> before = everything_under(d);
        std::vector<std::string> links;
        for (const std::string& name : before) {
            if (fs::is_symlink(d / name)) links.push_back(name);
        }
        const std::string message = failure_of(d / c.write_at);
        if (c.failure.empty()) {
            EXPECT_EQ(message, "") << c.what;
            EXPECT_EQ(read_bytes(d / c.lands_in), kNew) << c.what;
        } else {
            EXPECT_NE(message.find(c.failure), std::string::npos) << c.what << ": " << message;
            EXPECT_EQ(read_bytes(d / "real.png"), kOld) << c.what;
        }
        for (const std::string& name : links) {
            EXPECT_TRUE(fs::is_symlink(d / name)) << c.what << ": " << name << " was replaced";
        }
        std::vector<std::string> after = everything_under(d);
        std::vector<std::string> expected = before;
        if (c.failure.empty() &&
            std::find(before.begin(), before.end(), c.lands_in) == before.end()) {
            expected.push_back(c.lands_in);
            std::sort(expected.begin(), expected.end());
        }
        EXPECT_EQ(after, expected) << c.what;
    }
}

// The kernel's protected-symlinks rule: in a sticky folder that anyone may write to, a link is
// followed when it belongs to the one who follows it or to the folder's owner, and no other.
// Links of other users can only be made by root.
TEST(OutputLinks, AStickyFoldersLinksAreFollowedOnlyWhenTheRuleAllows) {
    if (::geteuid() != 0) GTEST_SKIP() << "links owned by another user can only be made by root";
    constexpr uid_t kRoot = 0;
    constexpr uid_t kOther = test::kNobody;
    struct Case {
        mode_t folder_mode;
        uid_t folder_owner, link_owner;
        std::string write_at;  // inside the folder "public"
        bool followed;
    };
    const Case cases[] = {
        {01777, kRoot, kRoot, "out.png", true},      // the user's own link
        {01777, kOther, kOther, "out.png", true},    // the folder owner's link
        {01777, kRoot, kOther, "out.png", false},    // someone else's link: /tmp's case
        {01777, kRoot, kOther, "dir/x.png", false},  // also when it leads to a folder
        {00777, kRoot, kOther, "out.png", true},     // not sticky
        {01775, kRoot, kOther, "out.png", true},     // sticky, but not writable by everyone
    };
    for (const Case& c : cases) {
        TempFolder folder;
        const fs::path& d = folder.path();
        const fs::path shared = d / "public";
        fs::create_directory(shared);
        fs::create_directory(d / "private");
        write_bytes(d / "victim.png", kOld);
        link(shared, "out.png", "../victim.png");
        link(shared, "dir", "../private");
        ASSERT_EQ(::lchown((shared / "out.png").c_str(), c.link_owner, c.link_owner), 0);
        ASSERT_EQ(::lchown((shared / "dir").c_str(), c.link_owner, c.link_owner), 0);
        ASSERT_EQ(::chown(shared.c_str(), c.folder_owner, c.folder_owner), 0);
        ASSERT_EQ(::chmod(shared.c_str(), c.folder_mode), 0);
        const std::string what = "folder " + std::to_string(c.folder_mode) + " of " +
                                 std::to_string(c.folder_owner) + ", link of " +
                                 std::to_string(c.link_owner) + ", " + c.write_at;
        const std::string message = failure_of(shared / c.write_at);
        const fs::path lands = c.write_at == "out.png" ? d / "victim.png" : d / "private/x.png";
        if (c.followed) {
            EXPECT_EQ(message, "") << what;
            EXPECT_EQ(read_bytes(lands), kNew) << what;
        } else {
            EXPECT_NE(message.find("belongs to another user"), std::string::npos) << message;
            EXPECT_EQ(read_bytes(d / "victim.png"), kOld) << what;
            EXPECT_FALSE(fs::exists(d / "private/x.png")) << what;
        }
        EXPECT_TRUE(fs::is_symlink(shared / "out.png")) << what;
        EXPECT_TRUE(fs::is_symlink(shared / "dir")) << what;
    }
}

}  // namespace
}  // namespace lumarix
