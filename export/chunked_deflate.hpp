#pragma once
// One zlib stream made by deflating its data in pieces on several threads.
//
// The data is cut into chunks of kDeflateChunkBytes, each deflated on its own as a raw deflate
// stream that ends on a byte boundary with no final block (the last with the final block), so
// that joined in order the chunks make one zlib stream whose Adler-32 is combined from theirs.
// Two compressors, both with a 32 KiB window:
// - zlib at level 6, each chunk primed with the 32 KiB of data before it so that its matches can
//   reach back as far as they would in one pass, and ended with a sync flush;
// - libdeflate at level 7, a few times faster and on 8-bit image rows mostly smaller than zlib,
//   with no priming (it has none; a chunk of 1 MiB loses little to it). Its stream's final block
//   is found by walking the blocks (deflate_blocks.hpp), its BFINAL bit cleared, and an empty
//   stored block appended, as a sync flush ends. A chunk that it deflates to under 60% is also
//   deflated by primed zlib (at libpng's memory level) when a sample says zlib may be the
//   shorter, and the shorter is kept.
// The cut depends only on the data's length, so the stream is the same bytes for any worker
// count.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "export/file_progress.hpp"

namespace lumarix {

inline constexpr std::uint64_t kDeflateChunkBytes = std::uint64_t{1} << 20;
// How far before its chunk the deflating of a chunk may read the data.
inline constexpr std::uint64_t kDeflateWindowBytes = std::uint64_t{1} << 15;

enum class ChunkCompressor { zlib_primed, libdeflate };

// Writes bytes [begin, end) of the data to `out`. Chunk j reads its own bytes and may read the
// kDeflateWindowBytes before them.
using DataReader = std::function<void(std::uint64_t begin, std::uint64_t end, std::uint8_t* out)>;

// The zlib stream of `size` bytes of data, in pieces: one per chunk, the first beginning with the
// stream's header and the last ending with its Adler-32. `make_reader` is called once on each
// thread, for the reader that thread uses. Runs on up to `workers` threads (0: the usable
// processors). Throws EncodeError when the compressor fails, std::bad_alloc when memory runs out.
// With `progress`, the chunks are added to its total and counted as each is deflated; once
// progress->stop is requested no further chunk is begun and WriteStopped is thrown.
std::vector<std::vector<std::uint8_t>> deflate_in_chunks(
    std::uint64_t size, int workers, const std::function<DataReader()>& make_reader,
    ChunkCompressor compressor = ChunkCompressor::zlib_primed, FileProgress* progress = nullptr);

// The same stream made chunk by chunk by a caller that deflates each chunk as its data comes:
// the chunks of deflate_chunk_count(size), chunk j bytes [j, j + 1) x kDeflateChunkBytes of the
// data (the last shorter), joined in order after zlib_stream_header() and followed by
// zlib_stream_check(...) of their Adler-32 values, are the bytes of deflate_in_chunks.
std::size_t deflate_chunk_count(std::uint64_t size);
std::array<std::uint8_t, 2> zlib_stream_header();
// The stream's closing Adler-32, most significant byte first, from each chunk's in order.
std::array<std::uint8_t, 4> zlib_stream_check(std::span<const std::uint32_t> chunk_adlers,
                                              std::uint64_t size);

struct DeflatedChunk {
    std::vector<std::uint8_t> bytes;
    std::uint32_t adler = 1;  // of the chunk's data
};

// One thread's compressor of chunks, reading the data through its own `reader`.
class ChunkDeflater {
  public:
    ChunkDeflater(ChunkCompressor compressor, DataReader reader);
    ~ChunkDeflater();
    ChunkDeflater(const ChunkDeflater&) = delete;
    ChunkDeflater& operator=(const ChunkDeflater&) = delete;

    // Chunk j of a stream of `size` bytes of data. Throws as deflate_in_chunks does.
    DeflatedChunk chunk(std::uint64_t size, std::size_t j);

    class Deflater;

  private:
    std::unique_ptr<Deflater> deflater_;
};

}  // namespace lumarix
