#pragma once
// Writing a file's new contents so that a failure never damages what was there.

#include <cstdint>
#include <filesystem>
#include <span>

#include "output/file_write_error.hpp"

namespace lumarix {

// Writes `bytes` to the file at `target`, found as find_write_target finds it (links followed,
// except where the protected-links rule forbids; a loop refused).
//
// A regular file, or a new one, is replaced whole: the bytes go to a new temporary file in the
// same folder, every byte is checked to have gone out, the file is flushed to the disk and
// renamed over the target. A replaced file keeps its mode and, where the process may set them,
// its owner and group. A file the user may not write is not replaced ("Permission denied", as
// writing it in place would say). On any failure the file that was there stays as it was, the
// temporary file is removed and FileWriteError says why.
//
// Anything else that exists at the target (a character device such as /dev/null, a FIFO, a
// Unix stream socket, which is connected to) is written into directly, with no temporary file
// and no rename; so is this process's open descriptor that a path such as /dev/stdout names,
// at its current position.
void write_file_safely(const std::filesystem::path& target, std::span<const std::uint8_t> bytes);

}  // namespace lumarix
