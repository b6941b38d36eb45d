/*
 * Lets libtiff write to a vector as if it were a file. The static callbacks get the TiffMemoryFile
 * as their handle and act on its bytes_ at position_, which reads, writes and seeks share. The
 * constructor opens the TIFF, the caller writes through handle(), and finish() adds the directory,
 * closes the TIFF and hands over the bytes. Failures collect in error_, which finish() checks
 * last.
 */
#include "export/tiff_memory_file.hpp"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "export/image_encoding.hpp"

namespace lumarix {

// libtiff's view of the file: reads, writes and seeks over the bytes in memory.
struct TiffFileCallbacks {
    static TiffMemoryFile& file_of(thandle_t handle) {
        return *static_cast<TiffMemoryFile*>(handle);
    }

    static tmsize_t read(thandle_t handle, void* to, tmsize_t size) {
        TiffMemoryFile& file = file_of(handle);
        const std::uint64_t have = file.bytes_.size();
        // Clamped because a seek may leave position_ past the end, where have - from would wrap
        // around. With 10 bytes and position 8, a read of 4 returns 2.
        const std::uint64_t from = std::min(file.position_, have);
        const std::uint64_t count = std::min(have - from, static_cast<std::uint64_t>(size));
        std::memcpy(to, file.bytes_.data() + from, count);
        file.position_ = from + count;
        return static_cast<tmsize_t>(count);
    }

    static tmsize_t write(thandle_t handle, void* from, tmsize_t size) {
        TiffMemoryFile& file = file_of(handle);
        const std::uint64_t end = file.position_ + static_cast<std::uint64_t>(size);
        // An exception must not cross libtiff's C frames, so a failed allocation becomes the -1 of
        // a failed write.
        try {
            if (end > file.bytes_.size()) file.bytes_.resize(end);
        } catch (const std::bad_alloc&) {
            return -1;
        }
        std::memcpy(file.bytes_.data() + file.position_, from, static_cast<std::size_t>(size));
        file.position_ = end;
        return size;
    }

    // The offset is unsigned, so a step back arrives wrapped and the addition wraps it back: from
    // 100, an offset of -4 gives 96.
    static toff_t seek(thandle_t handle, toff_t offset, int whence) {
        TiffMemoryFile& file = file_of(handle);
        std::uint64_t base = 0;
        if (whence == SEEK_CUR) base = file.position_;
        if (whence == SEEK_END) base = file.bytes_.size();
        file.position_ = base + offset;
        return file.position_;
    }

    static int close(thandle_t) { return 0; }

    static toff_t size(thandle_t handle) { return file_of(handle).bytes_.size(); }

    static int map(thandle_t, void**, toff_t*) { return 0; }

    static void unmap(thandle_t, void*, toff_t) {}

    static int keep_error(TIFF*, void* user, const char* module, const char* format, va_list args) {
        TiffMemoryFile& file = *static_cast<TiffMemoryFile*>(user);
        if (file.error_.empty()) {
            char text[512];
            std::vsnprintf(text, sizeof text, format, args);
            file.error_ = std::string(module != nullptr ? module : "libtiff") + ": " + text;
        }
        return 1;  // handled: nothing reaches the process's handlers
    }

    static int ignore_warning(TIFF*, void*, const char*, const char*, va_list) { return 1; }
};

TiffMemoryFile::TiffMemoryFile(std::size_t expected_size) {
    // Capacity only: bytes_.size() is the file length that libtiff is told, so it must start at 0.
    bytes_.reserve(expected_size);
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (options == nullptr) throw std::bad_alloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, TiffFileCallbacks::keep_error, this);
    TIFFOpenOptionsSetWarningHandlerExtR(options, TiffFileCallbacks::ignore_warning, this);
    using C = TiffFileCallbacks;
    tiff_ = TIFFClientOpenExt("memory", "wl", this, C::read, C::write, C::seek, C::close, C::size,
                              C::map, C::unmap, options);
    TIFFOpenOptionsFree(options);
    if (tiff_ == nullptr) throw EncodeError("libtiff could not start a file: " + error_);
}

TiffMemoryFile::~TiffMemoryFile() {
    if (tiff_ != nullptr) TIFFClose(tiff_);
}

std::vector<std::uint8_t> TiffMemoryFile::finish() {
    const bool written = TIFFWriteDirectory(tiff_) == 1;
    // TIFFClose returns nothing, so a failure in its last writes shows only in error_, which is
    // therefore tested afterwards. Clearing tiff_ before the throw keeps the destructor from
    // closing it twice.
    TIFFClose(tiff_);
    tiff_ = nullptr;
    if (!written || !error_.empty()) {
        throw EncodeError("libtiff could not write the file: " +
                          (error_.empty() ? std::string("no reason given") : error_));
    }
    return std::move(bytes_);
}

}  // namespace lumarix
