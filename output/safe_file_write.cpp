#include "output/safe_file_write.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <random>
#include <stdexcept>
#include <string>

#include "output/interrupt_cleanup.hpp"
#include "output/socket_connection.hpp"
#include "output/write_all.hpp"
#include "output/write_target.hpp"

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

// Hidden, and short enough for any file system whatever the target's name length.
std::string temporary_name(const std::string& target_name, unsigned serial, unsigned random) {
    std::string name = ".";
    name += target_name.substr(0, 100);
    name += '.';
    name += std::to_string(::getpid());
    name += '-';
    name += std::to_string(serial);
    name += '-';
    name += std::to_string(random);
    name += ".tmp";
    return name;
}

// A new file beside the target, removed on every way out that did not rename it, and on an
// interruption when the program has installed the interrupt cleanup.
class TemporaryFile {
  public:
    TemporaryFile(int folder, const std::string& target_name, const fs::path& shown)
        : folder_(folder) {
        static std::atomic<unsigned> counter{0};
        std::random_device random;
        for (int attempt = 0; attempt < 100; ++attempt) {
            name_ = temporary_name(target_name, counter++, random() % 100000);
            registration_.register_file(folder_, name_);
            fd_ = ::openat(folder_, name_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd_ >= 0) return;
            const int error = errno;
            registration_.withdraw();
            if (error != EEXIST) {
                name_.clear();
                fail(shown, reason(error));
            }
        }
        name_.clear();
        fail(shown, "no free temporary name in its folder");
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        if (fd_ >= 0) ::close(fd_);
        if (!name_.empty()) ::unlinkat(folder_, name_.c_str(), 0);
    }

    int fd() const { return fd_; }
    // Closes the file; false with errno set when closing reports an error.
    bool close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }
    // Renames the file to `name` in the same folder; it is no longer removed.
    bool rename_to(const std::string& name) {
        if (::renameat(folder_, name_.c_str(), folder_, name.c_str()) != 0) return false;
        name_.clear();
        return true;
    }

  private:
    int folder_;
    std::string name_;
    TemporaryFileRegistration registration_;  // withdrawn after the file is renamed or removed
    int fd_ = -1;
};

// The new file takes the old one's owner and group where the process may give them (the owner
// only as root; the group when the user belongs to it), then its mode.
void keep_ownership_and_mode(int fd, const struct stat& old, const fs::path& shown) {
    if (::fchown(fd, old.st_uid, old.st_gid) != 0 &&
        ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
        // Neither can be kept: the file belongs to the user who writes it, as a new file would.
    }
    if (::fchmod(fd, old.st_mode & 07777) != 0) fail(shown, reason(errno));
}

// A device or FIFO: opened and written as it is (opening a FIFO waits for its reader). A
// socket: connected to and written to.
void write_into_special_file(const WriteTarget& target, std::span<const std::uint8_t> bytes,
                             const fs::path& shown) {
    if (S_ISSOCK(target.existing->st_mode)) {
        const UniqueFd connection = connect_to_socket(target, shown);
        write_all(connection.get(), bytes, shown);
        return;
    }
    const UniqueFd fd(::openat(target.folder.get(), target.name.c_str(),
                               O_WRONLY | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd) fail(shown, reason(errno));
    struct stat now {};
    if (::fstat(fd.get(), &now) != 0) fail(shown, reason(errno));
    if (S_ISREG(now.st_mode) || now.st_dev != target.existing->st_dev ||
        now.st_ino != target.existing->st_ino) {
        fail(shown, "the file was replaced by another while being opened");
    }
    write_all(fd.get(), bytes, shown);
}

}  // namespace

void write_file_safely(const fs::path& requested, std::span<const std::uint8_t> bytes) {
    const WriteTarget target = find_write_target(requested);
    if (target.descriptor >= 0) {
        struct stat info {};
        if (::fstat(target.descriptor, &info) != 0) fail(requested, reason(errno));
        write_all(target.descriptor, bytes, requested);
        return;
    }
    if (target.existing && !S_ISREG(target.existing->st_mode)) {
        write_into_special_file(target, bytes, requested);
        return;
    }
    SafeFileReplacement replacement(requested);
    replacement.write(bytes);
    replacement.commit();
}

bool writes_through_temporary(const fs::path& requested) {
    const WriteTarget target = find_write_target(requested);
    return target.descriptor < 0 && (!target.existing || S_ISREG(target.existing->st_mode));
}

struct SafeFileReplacement::State {
    WriteTarget target;
    fs::path shown;
    std::unique_ptr<TemporaryFile> temp;
    std::uint64_t written = 0;
    std::uint64_t flushing_from = 0;  // the bytes before this are on their way to the disk
};

// Bytes written between two starts of the disk's writing.
constexpr std::uint64_t kWritebackBytes = 8 << 20;

SafeFileReplacement::SafeFileReplacement(const fs::path& requested)
    : state_(std::make_unique<State>()) {
    State& s = *state_;
    s.target = find_write_target(requested);
    s.shown = requested;
    if (s.target.descriptor >= 0 || (s.target.existing && !S_ISREG(s.target.existing->st_mode))) {
        throw std::invalid_argument("not a file that is replaced through a temporary file");
    }
    if (s.target.existing &&
        ::faccessat(s.target.folder.get(), s.target.name.c_str(), W_OK, AT_EACCESS) != 0) {
        fail(requested, reason(errno));
    }
    s.temp = std::make_unique<TemporaryFile>(s.target.folder.get(), s.target.name, requested);
    if (s.target.existing) keep_ownership_and_mode(s.temp->fd(), *s.target.existing, requested);
}

SafeFileReplacement::~SafeFileReplacement() = default;

void SafeFileReplacement::write(std::span<const std::uint8_t> bytes) {
    State& s = *state_;
    write_all(s.temp->fd(), bytes, s.shown);
    s.written += bytes.size();
#if defined(__linux__)
    // The disk is given what has come so far, so that the flush at the end waits for less.
    if (s.written - s.flushing_from >= kWritebackBytes) {
        (void)::sync_file_range(s.temp->fd(), static_cast<off_t>(s.flushing_from),
                                static_cast<off_t>(s.written - s.flushing_from),
                                SYNC_FILE_RANGE_WRITE);
        s.flushing_from = s.written;
    }
#endif
}

void SafeFileReplacement::commit() {
    const State& s = *state_;
    const WriteTarget& target = s.target;
    TemporaryFile& temp = *s.temp;
    const fs::path& shown = s.shown;
    // The kernel clears the set-user-ID and set-group-ID bits when an unprivileged process
    // writes to a file; they are given back once it is written.
    if (target.existing && (target.existing->st_mode & (S_ISUID | S_ISGID)) &&
        ::fchmod(temp.fd(), target.existing->st_mode & 07777) != 0) {
        fail(shown, reason(errno));
    }
    if (::fsync(temp.fd()) != 0) fail(shown, reason(errno));
    if (!temp.close()) fail(shown, reason(errno));
    if (!temp.rename_to(target.name)) fail(shown, reason(errno));

    // Make the rename itself durable; the new file is complete whether or not this succeeds.
    const UniqueFd folder(::openat(target.folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder && ::fsync(folder.get()) != 0) {
        // The rename has happened; a folder that cannot be flushed does not undo it.
    }
}

}  // namespace lumarix
