#pragma once
// Writing a whole buffer to an open descriptor.

#include <cstdint>
#include <filesystem>
#include <span>

namespace lumarix {

// Writes every byte of `bytes` to `fd`, through short writes and interruptions, waiting while a
// non-blocking descriptor is full. Throws FileWriteError naming `shown` with the reason and,
// when some bytes went out, how many.
void write_all(int fd, std::span<const std::uint8_t> bytes, const std::filesystem::path& shown);

}  // namespace lumarix
