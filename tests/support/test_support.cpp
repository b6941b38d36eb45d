/*
 * Gives the tests their shared tools: generated images, whole-file reads and writes, child
 * processes, a memory limit, and temporary folders and mounts. A child runs a body that returns
 * text, sends the text through a pipe and exits, so the parent receives both the text and the wait
 * status. The memory limit applies to the calling process and is not lifted here, while folders
 * and mounts are removed by their destructors.
 */
#include "tests/support/test_support.hpp"

#include "export/bit_depth.hpp"
#include "export/image_encoding.hpp"
#include "output/safe_file_write.hpp"

#include <grp.h>
#include <malloc.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace lumarix::test {

namespace fs = std::filesystem;

RgbImage pattern_image(int width, int height, unsigned seed) {
    cv::Mat m(height, width, CV_8UC3);
    for (int y = 0; y < height; ++y) {
        auto* row = m.ptr<std::uint8_t>(y);
        for (int i = 0; i < width * 3; ++i) {
            // For seed 0, row 1 and i = 4 (second pixel, middle channel) this is 37 + 44 + 97 =
            // 178.
            row[i] = static_cast<std::uint8_t>((y * 37 + i * 11 + seed * 5 + (i % 3) * 97) % 256);
        }
    }
    // Fixed colours in opposite corners reveal a flipped image whatever the seed. The image needs
    // at least one pixel.
    m.at<cv::Vec3b>(0, 0) = cv::Vec3b(0, 255, 0);
    m.at<cv::Vec3b>(height - 1, width - 1) = cv::Vec3b(255, 0, 255);
    return RgbImage::adopt(std::move(m));
}

RgbImage noise_image(int width, int height, unsigned seed) {
    std::mt19937 random(seed);
    cv::Mat m(height, width, CV_8UC3);
    for (int y = 0; y < height; ++y) {
        auto* row = m.ptr<std::uint8_t>(y);
        // The engine's output is used directly because the standard fixes its sequence, but not
        // that of the distributions.
        for (int i = 0; i < width * 3; ++i) row[i] = static_cast<std::uint8_t>(random() & 0xff);
    }
    return RgbImage::adopt(std::move(m));
}

std::string write_failure(const std::filesystem::path& target,
                          const std::vector<std::uint8_t>& bytes) {
    try {
        write_file_safely(target, bytes);
    } catch (const FileWriteError& e) {
        return e.what();
    }
    return "";
}

std::vector<std::uint8_t> read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_bytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    // Opening empties an existing file in place, so its owner and mode stay.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::vector<std::string> folder_entries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // Directory iteration has no set order; sorting lets tests compare with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

bool ChildResult::exited_with(int code) const {
    // The exit code has a meaning only after a normal exit, so that is tested first.
    return WIFEXITED(status) && WEXITSTATUS(status) == code;
}

bool ChildResult::killed_by(int signal_number) const {
    return WIFSIGNALED(status) && WTERMSIG(status) == signal_number;
}

ChildResult run_in_child(const std::function<std::string()>& body) {
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) throw std::runtime_error("pipe failed");
    const pid_t child = ::fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        ::close(pipe_fds[0]);
        // A failed EXPECT inside the body is recorded only in the child; the parent learns just
        // the returned text and the status.
        const std::string report = body();
        const ssize_t n = ::write(pipe_fds[1], report.data(), report.size());
        ::_exit(n == static_cast<ssize_t>(report.size()) ? 0 : 1);
    }
    ::close(pipe_fds[1]);
    ChildResult result;
    char buffer[512];
    // The pipe is emptied before waitpid, since a child with a report larger than the pipe holds
    // would otherwise block forever.
    for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;) {
        result.report.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(pipe_fds[0]);
    ::waitpid(child, &result.status, 0);
    return result;
}

ChildResult run_unprivileged(const std::function<std::string()>& body) {
    return run_in_child([&]() -> std::string {
        // Supplementary groups and group go before the user, because setuid gives up the right to
        // change them. A caller that is not root runs the body as itself.
        if (::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) {
            return "could not drop privileges";
        }
        return body();
    });
}

namespace {

// What limit_data_memory took up, kept reachable.
void* volatile taken_memory = nullptr;

// The private writable memory of this process (what RLIMIT_DATA limits), in bytes.
std::size_t data_bytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        // The kernel gives this value in kB: "VmData: 2048 kB" becomes 2048 * 1024 = 2097152
        // bytes.
        if (line.rfind("VmData:", 0) == 0) return std::stoul(line.substr(7)) * 1024;
    }
    throw std::runtime_error("no VmData in /proc/self/status");
}

}  // namespace

bool limit_data_memory(std::size_t room) {
    ::mallopt(M_MMAP_THRESHOLD, 64 * 1024);
    ::malloc_trim(0);
    const rlim_t held = data_bytes();
    // Under a limit of what is held, a block the allocator still gives comes from free memory it
    // holds, in any of its arenas: all of that is taken, largest blocks first, each kept by the
    // next.
    rlimit data{};
    if (::getrlimit(RLIMIT_DATA, &data) != 0) return false;
    // Only the soft limit drops here; the hard one stays, so that the limit can be raised to held
    // + room below.
    data.rlim_cur = held;
    if (::setrlimit(RLIMIT_DATA, &data) != 0) return false;
    void* taken = nullptr;
    // Sizes halve from 64 MiB to 256 bytes, and each is requested until malloc fails.
    for (std::size_t size = std::size_t{64} << 20; size >= 256; size /= 2) {
        while (void* block = std::malloc(size)) {
            *static_cast<void**>(block) = taken;
            taken = block;
        }
    }
    taken_memory = taken;
    // Lowering the hard limit too keeps an unprivileged process from raising it again.
    data.rlim_cur = data.rlim_max = held + room;
    return ::setrlimit(RLIMIT_DATA, &data) == 0;
}

std::size_t png_fallback_room(const RgbImage& image) {
    const std::size_t copy = static_cast<std::size_t>(image.cols()) * image.rows() * 6;
    const std::size_t deep = encode_16bit(to_16bit(image), FileType::PNG, 1).size();
    const std::size_t small = encode_8bit(image, FileType::PNG, 95, 1).size();
    // This is the midpoint of two sums. With copy 60000, deep 50000 and small 20000, they are
    // 160000 and 60000, which gives 110000.
    return (copy + 2 * deep + std::max(copy, 2 * small)) / 2;
}

TempFolder::TempFolder() {
    // mkdtemp overwrites the X characters in place and creates the folder with mode 0700, so other
    // users cannot enter until a test changes that.
    std::string pattern = (fs::temp_directory_path() / "lumarix-export-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempFolder::~TempFolder() {
    // The error code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(path_, ec);
}

SmallFileSystem::SmallFileSystem(std::size_t bytes) {
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    // Mounting needs privileges, so a failure is kept as text instead of thrown, and tests can
    // skip with it.
    if (::mount("tmpfs", path().c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0) {
        mounted_ = true;
    } else {
        error_ = std::string("cannot mount a tmpfs here: ") + std::strerror(errno);
    }
}

bool SmallFileSystem::make_read_only() {
    // A remount replaces the mount's flags, so the first two are given again.
    if (::mount(nullptr, path().c_str(), nullptr, MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV,
                nullptr) == 0) {
        return true;
    }
    error_ = std::string("cannot remount the tmpfs read-only: ") + std::strerror(errno);
    return false;
}

SmallFileSystem::~SmallFileSystem() {
    // A lazy unmount detaches the file system even while something still uses it.
    if (mounted_) ::umount2(path().c_str(), MNT_DETACH);
}

}  // namespace lumarix::test
