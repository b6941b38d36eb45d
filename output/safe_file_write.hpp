#pragma once
// Writing a file's new contents so that a failure never damages what was there.

#include <cstdint>
#include <filesystem>
#include <memory>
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

// Whether write_file_safely would write `target` through a temporary file: a regular file, or
// none yet. Throws FileWriteError as it does when nothing can be written there.
bool writes_through_temporary(const std::filesystem::path& target);

// The same replacement of a regular file (or a new one) by write_file_safely, its bytes given a
// piece at a time, for a writer that makes the file as it goes: the pieces go to the temporary
// file as they come, and only commit() puts the file at the target. An object destroyed before
// that (a failure, a stop) removes its temporary file and leaves the target as it was, as does
// an interruption under the interrupt cleanup.
class SafeFileReplacement {
  public:
    // Throws FileWriteError as write_file_safely does, std::invalid_argument for a target that
    // it writes otherwise (see writes_through_temporary).
    explicit SafeFileReplacement(const std::filesystem::path& target);
    ~SafeFileReplacement();
    SafeFileReplacement(const SafeFileReplacement&) = delete;
    SafeFileReplacement& operator=(const SafeFileReplacement&) = delete;

    // Throws FileWriteError when the bytes cannot all go out.
    void write(std::span<const std::uint8_t> bytes);
    // Flushes the file to the disk and renames it over the target. Throws FileWriteError.
    void commit();

  private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace lumarix
