#pragma once
// Helpers shared by the export tests: test images, temporary folders, small file systems.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "colour/rgb_image.hpp"

namespace lumarix::test {

// An image whose every value differs from its neighbours' and which covers 0 and 255.
RgbImage pattern_image(int width, int height, unsigned seed = 1);

// An image of uniformly random values (compresses badly).
RgbImage noise_image(int width, int height, unsigned seed = 7);

std::vector<std::uint8_t> read_bytes(const std::filesystem::path& path);
void write_bytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

// The names in `folder`, sorted.
std::vector<std::string> folder_entries(const std::filesystem::path& folder);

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
