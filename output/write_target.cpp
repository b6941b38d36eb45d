/*
 * Walks a path component by component, holding the current folder open by descriptor, until it
 * reaches the file a write would land on. Components still to be looked up wait in a queue, and a
 * link's own components go to its front, so chains of links need no recursion. `folder` and
 * `where` move together: the descriptor answers the lookups, while the names give the link-free
 * path for messages and tell when the walk stands in this process's descriptor folder. Refusals
 * leave through fail, which names the path first asked for.
 */
#include "output/write_target.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <deque>
#include <system_error>
#include <vector>

#include "output/file_write_error.hpp"

namespace lumarix {

namespace {

namespace fs = std::filesystem;

// The kernel's own limit on links followed in one lookup.
constexpr int kMostLinks = 40;

[[noreturn]] void fail(const fs::path& requested, const std::string& why) {
    throw FileWriteError("cannot write " + requested.string() + ": " + why);
}

[[noreturn]] void fail_errno(const fs::path& requested, int error) {
    fail(requested, std::strerror(error));
}

// Empty parts are dropped: "/a//b/" gives "a", "b" and ".".
std::deque<std::string> components(const std::string& path) {
    std::deque<std::string> parts;
    std::size_t at = 0;
    while (at < path.size()) {
        const std::size_t end = std::min(path.find('/', at), path.size());
        if (end > at) parts.push_back(path.substr(at, end - at));
        at = end + 1;
    }
    // A trailing slash names a folder: the last component is then the folder itself.
    if (!path.empty() && path.back() == '/') parts.push_back(".");
    return parts;
}

std::string joined(const std::vector<std::string>& where, const std::string& last = "") {
    std::string path;
    for (const std::string& part : where) path += "/" + part;
    if (!last.empty()) path += "/" + last;
    return path.empty() ? "/" : path;
}

bool all_digits(const std::string& s) {
    return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
}

// /proc/<this process>/fd or /proc/<this process>/task/<thread>/fd.
bool is_own_descriptor_folder(const std::vector<std::string>& where) {
    // The number is enough to compare with, since /proc/self is a link that the walk has already
    // replaced by the process id.
    const std::string pid = std::to_string(::getpid());
    if (where.size() < 3 || where[0] != "proc" || where[1] != pid || where.back() != "fd") {
        return false;
    }
    return where.size() == 3 || (where.size() == 5 && where[2] == "task" && all_digits(where[3]));
}

UniqueFd open_folder(int at, const char* name, const fs::path& requested) {
    // O_PATH asks for no read permission on the folder. O_NOFOLLOW makes the open fail if the
    // component was swapped for a link after fstatat looked at it.
    UniqueFd fd(::openat(at, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd) fail_errno(requested, errno);
    return fd;
}

std::string read_link(int folder, const std::string& name, const fs::path& requested) {
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t n = ::readlinkat(folder, name.c_str(), buffer.data(), buffer.size());
        if (n < 0) fail_errno(requested, errno);
        // readlinkat cuts a long target short without an error, so a full buffer may hold only
        // part of it. A target of exactly 256 bytes is therefore read again into 512.
        if (static_cast<std::size_t>(n) < buffer.size()) {
            return std::string(buffer.data(), static_cast<std::size_t>(n));
        }
        buffer.resize(buffer.size() * 2);
    }
}

// The kernel's protected-symlinks rule: in a sticky folder that anyone may write to, a link is
// followed only by its owner, or when it belongs to the folder's owner.
void check_link_may_be_followed(int folder, const std::string& folder_path, const struct stat& link,
                                const std::string& link_path, const fs::path& requested) {
    struct stat info {};
    if (::fstat(folder, &info) != 0) fail_errno(requested, errno);
    const bool open_sticky = (info.st_mode & S_ISVTX) && (info.st_mode & S_IWOTH);
    if (!open_sticky || link.st_uid == ::geteuid() || link.st_uid == info.st_uid) return;
    fail(requested, "the link " + link_path + " belongs to another user, in " + folder_path +
                        ", a sticky folder that anyone may write to; it is not followed");
}

}  // namespace

WriteTarget find_write_target(const fs::path& requested) {
    const std::string text = requested.string();
    // A path ending in a slash has an empty filename and stops here, so the "." that components
    // adds for a trailing slash comes from link targets.
    if (text.empty() || requested.filename().empty()) fail(requested, "no file name given");
    std::string absolute = text;
    if (text.front() != '/') {
        std::error_code ec;
        const fs::path here = fs::current_path(ec);
        if (ec) fail(requested, "the current folder is unknown: " + ec.message());
        // In the root folder this gives "//name", whose empty part components drops.
        absolute = here.string() + "/" + text;
    }

    std::deque<std::string> pending = components(absolute);
    UniqueFd folder = open_folder(AT_FDCWD, "/", requested);
    std::vector<std::string> where;  // the folder's components
    int links = 0;
    while (!pending.empty()) {
        const std::string part = std::move(pending.front());
        pending.pop_front();
        const bool last = pending.empty();
        if (part == "." || part == "..") {
            if (last) fail_errno(requested, EISDIR);
            if (part == "..") {
                // The parent is looked up from the folder held open, so "link/.." leads to the
                // parent of what the link names, not back to the link's own folder. At the root
                // ".." stays there, with `where` already empty.
                folder = open_folder(folder.get(), "..", requested);
                if (!where.empty()) where.pop_back();
            }
            continue;
        }
        struct stat info {};
        if (::fstatat(folder.get(), part.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            const int error = errno;
            // A missing entry here is a closed descriptor, not a new file that could be created.
            if (error == ENOENT && is_own_descriptor_folder(where)) fail_errno(requested, EBADF);
            if (error == ENOENT && last) {  // a new file
                WriteTarget target;
                target.folder = std::move(folder);
                target.folder_path = joined(where);
                target.name = part;
                return target;
            }
            if (error == ENOENT)
                fail(requested, "the folder does not exist: " + joined(where, part));
            fail_errno(requested, error);
        }
        if (S_ISLNK(info.st_mode)) {
            // Such a link is not read, as its text may be no path at all: a pipe shows as
            // "pipe:[...]". The descriptor's number is returned instead.
            if (is_own_descriptor_folder(where) && all_digits(part)) {
                WriteTarget target;
                const auto [end, ec] =
                    std::from_chars(part.data(), part.data() + part.size(), target.descriptor);
                // The name is known to be all digits, so what fails here is a number too large for
                // an int.
                if (ec != std::errc() || end != part.data() + part.size())
                    fail_errno(requested, EBADF);
                return target;
            }
            // The count runs over the whole lookup, not one chain: the 40th link is followed, the
            // 41st refused.
            if (++links > kMostLinks) fail_errno(requested, ELOOP);
            check_link_may_be_followed(folder.get(), joined(where), info, joined(where, part),
                                       requested);
            const std::string to = read_link(folder.get(), part, requested);
            // This also keeps to.front() below from being called on an empty string.
            if (to.empty()) fail_errno(requested, ENOENT);
            std::deque<std::string> more = components(to);
            if (to.front() == '/') {
                folder = open_folder(AT_FDCWD, "/", requested);
                where.clear();
            }
            // With "x" pending, a link to "a/b" leaves a, b, x. A relative link goes on from the
            // folder that holds it, as `folder` has not moved.
            pending.insert(pending.begin(), more.begin(), more.end());
            continue;
        }
        if (S_ISDIR(info.st_mode)) {
            if (last) fail_errno(requested, EISDIR);
            folder = open_folder(folder.get(), part.c_str(), requested);
            where.push_back(part);
            continue;
        }
        if (!last) fail_errno(requested, ENOTDIR);
        WriteTarget target;
        target.existing = info;
        target.folder = std::move(folder);
        target.folder_path = joined(where);
        target.name = part;
        return target;
    }
    fail_errno(requested, EISDIR);  // the path ended in a folder
}

}  // namespace lumarix
