#pragma once
// A TIFF file in memory, opened by libtiff for reading.

#include <cstdint>
#include <span>
#include <string>

struct tiff;

namespace lumarix {

// Opens the TIFF file `bytes` (which must outlive this object) at its first directory.
// libtiff's errors and warnings go to this object, never to the console or to a handler of the
// process: the first error stays in error(). handle() is null when libtiff could not open the
// file.
class TiffMemoryReader {
  public:
    explicit TiffMemoryReader(std::span<const std::uint8_t> bytes);
    ~TiffMemoryReader();
    TiffMemoryReader(const TiffMemoryReader&) = delete;
    TiffMemoryReader& operator=(const TiffMemoryReader&) = delete;

    ::tiff* handle() const { return tiff_; }
    const std::string& error() const { return error_; }

  private:
    friend struct TiffReaderCallbacks;

    std::span<const std::uint8_t> bytes_;
    std::uint64_t position_ = 0;
    std::string error_;
    ::tiff* tiff_ = nullptr;
};

}  // namespace lumarix
