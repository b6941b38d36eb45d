/*
 * Builds a complete PNG file in memory from a view of pixel rows. The filtered rows are read as
 * one long run of bytes, compressed in pieces on several workers, and each piece becomes one IDAT
 * chunk; a PNG reader joins these again into a single stream. Checksums are computed in parallel
 * before anything is written, because the file is then allocated once at its exact size and filled
 * front to back on the calling thread.
 */
#include "export/png_encoder.hpp"

#include <libdeflate.h>

#include <array>
#include <cstring>
#include <string_view>

#include "export/chunked_deflate.hpp"
#include "export/encode_jobs.hpp"
#include "export/png_filtered_rows.hpp"

namespace lumarix {

namespace {

constexpr std::array<std::uint8_t, 8> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
constexpr std::uint8_t kColourTypeRgb = 2;
constexpr std::uint8_t kColourTypeRgba = 6;
// A chunk's length, type and CRC.
constexpr std::size_t kChunkFrame = 12;

// A PNG chunk's CRC covers its type and data but not its length. The type must have four
// characters, as four bytes are read whatever its size.
std::uint32_t crc_of(std::string_view type, const std::uint8_t* data, std::size_t size) {
    const std::uint32_t crc = libdeflate_crc32(0, type.data(), 4);
    // IEND passes a null pointer, for which libdeflate_crc32 returns its starting value, losing
    // the type's CRC.
    return size == 0 ? crc : libdeflate_crc32(crc, data, size);
}

// Writes forward into a file of known size.
struct FileWriter {
    // The next byte to write. Nothing here checks for the end, so the buffer must be sized
    // beforehand for everything written.
    std::uint8_t* at;

    void bytes(const std::uint8_t* data, std::size_t size) {
        if (size > 0) std::memcpy(at, data, size);
        at += size;
    }
    void big_endian(std::uint32_t value) {
        // Highest byte first, as PNG stores its integers: 13 is written as 0, 0, 0, 13.
        for (int shift = 24; shift >= 0; shift -= 8)
            *at++ = static_cast<std::uint8_t>(value >> shift);
    }
    void chunk(std::string_view type, const std::uint8_t* data, std::size_t size,
               std::uint32_t crc) {
        big_endian(static_cast<std::uint32_t>(size));
        bytes(reinterpret_cast<const std::uint8_t*>(type.data()), 4);
        bytes(data, size);
        big_endian(crc);
    }
};

// libdeflate for 8-bit rows: a few times faster than zlib and smaller. 16-bit rows keep primed
// zlib, which libdeflate at level 6 is no faster than there and makes several percent larger.
ChunkCompressor compressor_for(const PixelRows& rows) {
    return rows.bits == 8 ? ChunkCompressor::libdeflate : ChunkCompressor::zlib_primed;
}

std::array<std::uint8_t, 13> header_of(const PixelRows& rows) {
    const auto w = static_cast<std::uint32_t>(rows.width);
    const auto h = static_cast<std::uint32_t>(rows.height);
    // Each cast keeps the low 8 bits of the shifted value, so a width of 300 becomes 0, 0, 1, 44.
    return {static_cast<std::uint8_t>(w >> 24),
            static_cast<std::uint8_t>(w >> 16),
            static_cast<std::uint8_t>(w >> 8),
            static_cast<std::uint8_t>(w),
            static_cast<std::uint8_t>(h >> 24),
            static_cast<std::uint8_t>(h >> 16),
            static_cast<std::uint8_t>(h >> 8),
            static_cast<std::uint8_t>(h),
            static_cast<std::uint8_t>(rows.bits),
            rows.channels == 4 ? kColourTypeRgba : kColourTypeRgb,
            0,   // deflate
            0,   // filter method 0
            0};  // not interlaced
}

}  // namespace

std::vector<std::uint8_t> encode_png(const PixelRows& rows, int workers,
                                     std::span<const PngChunk> before_data,
                                     FileProgress* progress) {
    const PngFilteredRows filtered(rows, workers);
    // Each call makes a reader with a scratch of its own, so readers share only the const filtered
    // rows, which they hold by reference and must not outlive.
    const auto make_reader = [&filtered]() -> DataReader {
        return [&filtered, scratch = PngFilteredRows::Scratch{}](
                   std::uint64_t begin, std::uint64_t end, std::uint8_t* out) mutable {
            filtered.read(begin, end, out, scratch);
        };
    };
    std::vector<std::vector<std::uint8_t>> pieces =
        deflate_in_chunks(filtered.size(), workers, make_reader, compressor_for(rows), progress);
    // Nearly flat data: one stream without flushes, in one IDAT, when that is the shorter.
    if (chunks_nearly_flat(pieces, filtered.size())) {
        std::vector<std::uint8_t> whole = deflate_whole_stream(filtered.size(), make_reader());
        std::uint64_t pieces_bytes = 0;
        for (const auto& piece : pieces) pieces_bytes += piece.size();
        // Every piece costs a chunk frame besides its bytes: ten pieces carry 120 bytes of
        // framing, a single stream 12.
        if (whole_stream_is_shorter(whole.size(), pieces_bytes, pieces.size(), kChunkFrame)) {
            pieces.clear();
            pieces.push_back(std::move(whole));
        }
    }

    // Sized before the jobs start, so that each writes only its own element.
    std::vector<std::uint32_t> crcs(pieces.size());
    run_encode_jobs(
        pieces.size(), workers, [] { return 0; },
        [&](int&, std::size_t j) { crcs[j] = crc_of("IDAT", pieces[j].data(), pieces[j].size()); });

    const std::array<std::uint8_t, 13> header = header_of(rows);
    // The second frame is that of the empty IEND: 8 + 12 + 13 + 12 = 45 bytes before any other
    // chunk. This sum must match the writes below.
    std::size_t size = kSignature.size() + kChunkFrame + header.size() + kChunkFrame;
    for (const PngChunk& chunk : before_data) size += kChunkFrame + chunk.data.size();
    for (const auto& piece : pieces) size += kChunkFrame + piece.size();
    std::vector<std::uint8_t> file(size);
    FileWriter out{file.data()};
    out.bytes(kSignature.data(), kSignature.size());
    out.chunk("IHDR", header.data(), header.size(), crc_of("IHDR", header.data(), header.size()));
    for (const PngChunk& chunk : before_data) {
        const std::string_view type(chunk.type.data(), chunk.type.size());
        out.chunk(type, chunk.data.data(), chunk.data.size(),
                  crc_of(type, chunk.data.data(), chunk.data.size()));
    }
    for (std::size_t j = 0; j < pieces.size(); ++j) {
        out.chunk("IDAT", pieces[j].data(), pieces[j].size(), crcs[j]);
        // Swapping with an empty vector releases the piece's memory at once, where clear() would
        // keep its capacity.
        std::vector<std::uint8_t>().swap(pieces[j]);
    }
    out.chunk("IEND", nullptr, 0, crc_of("IEND", nullptr, 0));
    return file;
}

}  // namespace lumarix
