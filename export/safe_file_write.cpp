/*
 * Replaces a file by building the new contents under a temporary name in the same folder and
 * renaming that over the target. The target is resolved through links first, then the temporary
 * file is created, given the old permissions, filled, flushed, closed and renamed, in that order.
 * TemporaryFile holds the descriptor and the name meanwhile, so an exception from fail() at a step
 * in between closes and deletes what was made.
 */
#include "export/safe_file_write.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <system_error>

namespace lumarix {

namespace {

namespace fs = std::filesystem;

std::string reason(int error) {
    if (error == 0) return "the system gave no reason";
    return std::strerror(error);
}

[[noreturn]] void fail(const fs::path& target, const std::string& why) {
    throw FileWriteError("cannot write " + target.string() + ": " + why);
}

// Removes the temporary file on every way out that did not rename it.
class TemporaryFile {
  public:
    explicit TemporaryFile(std::string path) : path_(std::move(path)) {}
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    // After a successful write both members are already cleared (fd_ to -1, path_ to empty), so
    // nothing is closed twice and the renamed file is not deleted.
    ~TemporaryFile() {
        if (fd_ >= 0) ::close(fd_);
        if (!path_.empty()) ::unlink(path_.c_str());
    }
    std::string& path() { return path_; }
    int& fd() { return fd_; }
    void release() { path_.clear(); }

  private:
    std::string path_;
    int fd_ = -1;
};

fs::path resolve_target(const fs::path& target) {
    std::error_code ec;
    // rename() replaces a link itself, not the file behind it, so the link is resolved beforehand.
    // When that fails the path is used as given.
    if (fs::is_symlink(target, ec)) {
        const fs::path resolved = fs::weakly_canonical(target, ec);
        if (!ec) return resolved;
    }
    return target;
}

// Creates a file of a new name beside the target, with the permissions a new file gets.
int create_temporary(const fs::path& folder, const fs::path& target, std::string& path) {
    static std::atomic<unsigned> counter{0};
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Hidden, and short enough for any file system whatever the target's name length.
        std::string name = ".";
        name += target.filename().string().substr(0, 100);
        name += '.';
        name += std::to_string(::getpid());
        name += '-';
        name += std::to_string(counter++);
        name += '-';
        name += std::to_string(random() % 100000);
        name += ".tmp";
        path = (folder / name).string();
        // O_EXCL makes open() fail with EEXIST instead of opening a file that is already there, so
        // a name clash leads to another attempt. Other errors return at once, with errno left for
        // the caller.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

void write_all(const fs::path& target, int fd, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) fail(target, reason(errno));
        const std::size_t wrote = done + static_cast<std::size_t>(n);
        if (wrote < bytes.size()) {
            // A short write means the file cannot take all of it; one more try finds the reason.
            const std::string counts = " (" + std::to_string(wrote) + " of " +
                                       std::to_string(bytes.size()) + " bytes written)";
            // Cleared so that a failure without an error code is reported as such by reason(), not
            // with a stale value.
            errno = 0;
            const ssize_t again = ::write(fd, bytes.data() + wrote, bytes.size() - wrote);
            const int error = errno;
            if (again < 0) fail(target, reason(error) + counts);
            fail(target, "the file system accepted only part of the data" + counts);
        }
        done = wrote;
    }
}

}  // namespace

void write_file_safely(const fs::path& requested, std::span<const std::uint8_t> bytes) {
    const fs::path target = resolve_target(requested);
    if (target.filename().empty()) fail(requested, "no file name given");
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        fail(requested, fs::exists(folder, ec) ? "not a folder: " + folder.string()
                                               : "the folder does not exist: " + folder.string());
    }

    std::string temp_path;
    const int created = create_temporary(folder, target, temp_path);
    if (created < 0) fail(requested, reason(errno));
    // Built only after the file exists, so its destructor cannot delete a file this call did not
    // create.
    TemporaryFile temp(temp_path);
    temp.fd() = created;
    // A replaced file keeps its permissions.
    struct stat existing {};
    // A target that does not exist yet leaves the mode from open() in place: 0666 less the umask.
    if (::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode) &&
        ::fchmod(temp.fd(), existing.st_mode & 07777) != 0) {
        fail(requested, reason(errno));
    }
    write_all(requested, temp.fd(), bytes);
    // The data must reach the disk before the rename; otherwise a crash could leave the target's
    // name on a file with missing contents.
    if (::fsync(temp.fd()) != 0) fail(requested, reason(errno));
    const int fd = temp.fd();
    // Given up before close(), so that the destructor does not close the same number again when
    // close() reports an error.
    temp.fd() = -1;
    if (::close(fd) != 0) fail(requested, reason(errno));
    if (::rename(temp.path().c_str(), target.c_str()) != 0) fail(requested, reason(errno));
    temp.release();

    // Make the rename itself durable; the new file is complete whether or not this succeeds.
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

}  // namespace lumarix
