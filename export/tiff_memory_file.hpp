#pragma once
// A TIFF file written by libtiff into memory.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct tiff;

namespace lumarix {

// Opens a new little-endian classic TIFF for writing into `bytes()`. libtiff's errors and
// warnings go to this object, never to the console or to a handler of the process: a failed call
// leaves its message in error(). Close it with finish().
class TiffMemoryFile {
  public:
    // Throws EncodeError when libtiff cannot open the file. `expected_size`, when known, saves
    // growing the bytes as they come.
    explicit TiffMemoryFile(std::size_t expected_size = 0);
    ~TiffMemoryFile();
    TiffMemoryFile(const TiffMemoryFile&) = delete;
    TiffMemoryFile& operator=(const TiffMemoryFile&) = delete;

    ::tiff* handle() const { return tiff_; }
    // The first error libtiff reported, or an empty text.
    const std::string& error() const { return error_; }
    // Writes the directory and closes the file; returns its bytes. Throws EncodeError with
    // libtiff's reason when it fails.
    std::vector<std::uint8_t> finish();

  private:
    friend struct TiffFileCallbacks;

    std::vector<std::uint8_t> bytes_;
    std::uint64_t position_ = 0;
    std::string error_;
    ::tiff* tiff_ = nullptr;
};

}  // namespace lumarix
