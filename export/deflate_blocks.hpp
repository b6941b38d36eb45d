#pragma once
// Where the blocks of a raw deflate stream (RFC 1951) lie, to the bit. The stream is walked
// block by block, every code read and skipped, nothing written out: enough to find the header
// of its final block and the bit where that block ends.

#include <cstddef>
#include <cstdint>
#include <span>

namespace lumarix {

// Bit positions count from the stream's first byte, least significant bit first, as deflate
// packs them.
struct FinalBlock {
    std::uint64_t header_bit = 0;  // the final block's BFINAL bit
    std::uint64_t end_bit = 0;     // the first bit after the block's end-of-block code
};

// The final block of the stream in `bytes`. `bytes` must be followed by at least 16 readable
// bytes (their values do not matter). Throws EncodeError when the bytes are not a complete
// deflate stream.
FinalBlock find_final_block(std::span<const std::uint8_t> bytes);

// Makes a complete raw deflate stream into a part that another can follow: the final block's
// BFINAL bit is cleared and the stream ends on a byte boundary with an empty stored block, as a
// zlib sync flush ends. `stream` holds `size` bytes of the stream and at least 16 more.
// Returns the part's length.
std::size_t make_stream_continuable(std::uint8_t* stream, std::size_t size);

}  // namespace lumarix
