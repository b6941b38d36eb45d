/*
 * Lets libtiff read a TIFF from bytes already in memory through a set of client callbacks. The
 * constructor passes itself as libtiff's handle and as the user pointer of the error handler, so
 * the callbacks share its bytes, position and error text. A failed open leaves the handle null,
 * which the destructor checks before closing.
 */
#include "export/tiff_memory_reader.hpp"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace lumarix {

// libtiff's view of the file: reads and seeks over the bytes in memory.
struct TiffReaderCallbacks {
    static TiffMemoryReader& file_of(thandle_t handle) {
        return *static_cast<TiffMemoryReader*>(handle);
    }

    // A read past the end is cut short, not refused: with 10 bytes and position 6, asking for 8
    // copies 4 and leaves the position at 10. A position beyond the end gives 0 bytes.
    static tmsize_t read(thandle_t handle, void* to, tmsize_t size) {
        TiffMemoryReader& file = file_of(handle);
        const std::uint64_t have = file.bytes_.size();
        const std::uint64_t from = std::min(file.position_, have);
        const std::uint64_t count = std::min(have - from, static_cast<std::uint64_t>(size));
        if (count > 0) std::memcpy(to, file.bytes_.data() + from, count);
        file.position_ = from + count;
        return static_cast<tmsize_t>(count);
    }

    static tmsize_t write(thandle_t, void*, tmsize_t) { return -1; }

    // offset is unsigned, so a step back arrives wrapped and the sum wraps back: from 100, an
    // offset of 2^64 - 20 gives 80. A whence other than these two counts from 0.
    static toff_t seek(thandle_t handle, toff_t offset, int whence) {
        TiffMemoryReader& file = file_of(handle);
        std::uint64_t base = 0;
        if (whence == SEEK_CUR) base = file.position_;
        if (whence == SEEK_END) base = file.bytes_.size();
        file.position_ = base + offset;
        return file.position_;
    }

    static int close(thandle_t) { return 0; }

    static toff_t size(thandle_t handle) { return file_of(handle).bytes_.size(); }

    // The bytes are mapped as they are: libtiff then reads strips without copying them.
    static int map(thandle_t handle, void** base, toff_t* size) {
        TiffMemoryReader& file = file_of(handle);
        *base = const_cast<std::uint8_t*>(file.bytes_.data());
        *size = file.bytes_.size();
        return 1;
    }

    static void unmap(thandle_t, void*, toff_t) {}

    static int keep_error(TIFF*, void* user, const char* module, const char* format, va_list args) {
        TiffMemoryReader& file = *static_cast<TiffMemoryReader*>(user);
        // Only the first error is kept; vsnprintf cuts a message longer than 511 characters.
        if (file.error_.empty()) {
            char text[512];
            std::vsnprintf(text, sizeof text, format, args);
            file.error_ = std::string(module != nullptr ? module : "libtiff") + ": " + text;
        }
        return 1;  // handled: nothing reaches the process's handlers
    }

    static int ignore_warning(TIFF*, void*, const char*, const char*, va_list) { return 1; }
};

TiffMemoryReader::TiffMemoryReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (options == nullptr) return;
    using C = TiffReaderCallbacks;
    TIFFOpenOptionsSetErrorHandlerExtR(options, C::keep_error, this);
    TIFFOpenOptionsSetWarningHandlerExtR(options, C::ignore_warning, this);
    tiff_ = TIFFClientOpenExt("memory", "r", this, C::read, C::write, C::seek, C::close, C::size,
                              C::map, C::unmap, options);
    // The options serve only the open call; the handlers set through them stay with the TIFF
    // handle.
    TIFFOpenOptionsFree(options);
}

TiffMemoryReader::~TiffMemoryReader() {
    if (tiff_ != nullptr) TIFFClose(tiff_);
}

}  // namespace lumarix
