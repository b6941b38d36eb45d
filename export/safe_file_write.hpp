#pragma once
// Replacing a file's contents so that a failure never damages what was there.

#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>

namespace lumarix {

// Raised when a file cannot be written; the message names the file and the reason.
class FileWriteError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Writes `bytes` to a new temporary file in the target's folder, checks that every byte went
// out, flushes it to the disk and renames it over `target`. On any failure the file that was at
// `target` stays as it was, the temporary file is removed and FileWriteError says why.
// A symbolic link at `target` is followed: the file it points to is replaced.
void write_file_safely(const std::filesystem::path& target, std::span<const std::uint8_t> bytes);

}  // namespace lumarix
