#pragma once
// Helpers shared by the image file, output and application tests: test images, temporary
// folders, small file systems, child processes.

#include <sys/types.h>
#include <cstdint>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "colour/rgb_image.hpp"

namespace lumarix::test {

// An image whose every value differs from its neighbours' and which covers 0 and 255.
RgbImage pattern_image(int width, int height, unsigned seed = 1);

// An image of uniformly random values (compresses badly).
RgbImage noise_image(int width, int height, unsigned seed = 7);

std::vector<std::uint8_t> read_bytes(const std::filesystem::path& path);

// The message of the FileWriteError that safely writing `bytes` to `target` raises; empty when
// the write succeeds.
std::string write_failure(const std::filesystem::path& target,
                          const std::vector<std::uint8_t>& bytes);
void write_bytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

// The names in `folder`, sorted.
std::vector<std::string> folder_entries(const std::filesystem::path& folder);

// What a child process reported through a pipe, and its wait status.
struct ChildResult {
    int status = 0;
    std::string report;
    bool exited_with(int code) const;
    bool killed_by(int signal_number) const;
};

// Runs `body` in a forked child process; what it returns is the report. The child ends with
// exit status 0 after reporting, unless `body` ends it first.
ChildResult run_in_child(const std::function<std::string()>& body);

// As run_in_child, with the child's user and group set to nobody (65534) first when the test
// runs as root, so that permission bits apply to it. The report is "could not drop privileges"
// when that fails.
ChildResult run_unprivileged(const std::function<std::string()>& body);

inline constexpr uid_t kNobody = 65534;

// Limits this process's private writable memory (RLIMIT_DATA: its heaps, anonymous mappings and
// thread stacks) to `room` bytes above what it holds, for a forked child. The free memory its
// allocator holds is taken up first and large blocks are mapped each on its own, so that what is
// allocated under the limit is new memory whatever the process did before. (An address space
// limit would not do: the allocator's other arenas have space reserved already, which it turns
// to when the first cannot grow.) False when the limit cannot be set.
bool limit_data_memory(std::size_t room);

// Room (for limit_data_memory) in which a 16-bit PNG of `image` cannot be encoded but its 8-bit
// PNG can: halfway between what the 16-bit write needs (the 16-bit copy, the encoder's compressed
// pieces and the file they are joined into) and what the 8-bit one needs after it (the copy,
// made first, or the 8-bit pieces and file, whichever is more).
std::size_t png_fallback_room(const RgbImage& image);

// A new empty folder under the system's temporary folder, removed with everything in it.
class TempFolder {
  public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// A tmpfs of `bytes` mounted on a new folder; unmounted when destroyed. `error` is set when the
// mount is not permitted here.
class SmallFileSystem {
  public:
    explicit SmallFileSystem(std::size_t bytes);
    ~SmallFileSystem();
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;
    bool mounted() const { return mounted_; }
    const std::string& error() const { return error_; }
    const std::filesystem::path& path() const { return folder_.path(); }
    // Remounts read-only; false with `error` set when that fails.
    bool make_read_only();

  private:
    TempFolder folder_;
    bool mounted_ = false;
    std::string error_;
};

}  // namespace lumarix::test
