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
//
// On nearly flat data each chunk deflates to a few hundred bytes, and what a chunk adds (its
// flush, fresh code tables and, in a file, its own framing) is a share of the whole worth
// saving: when every chunk deflated to under 1/kFlatChunkShare of its data (which depends only
// on the data), the caller may make the data as one zlib stream without flushes on one thread
// (deflate_whole_stream) and keep that when it is the shorter.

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

inline constexpr std::uint64_t kFlatChunkShare = 64;

// Whether chunk j of a stream of `size` bytes of data, deflated to `deflated` bytes (without the
// stream's header or check value), is nearly flat.
bool chunk_nearly_flat(std::size_t deflated, std::uint64_t size, std::size_t j);
// Whether every chunk of deflate_in_chunks' `pieces` of `size` bytes of data is nearly flat.
bool chunks_nearly_flat(const std::vector<std::vector<std::uint8_t>>& pieces, std::uint64_t size);

// Whether one stream of `whole` bytes, held in one part of a file, is shorter than the chunks'
// `pieces` parts, `pieces_bytes` bytes in all, when the file adds `frame` bytes to each part.
bool whole_stream_is_shorter(std::size_t whole, std::uint64_t pieces_bytes, std::size_t pieces,
                             std::size_t frame);

// One zlib stream at level 6 and memory level 9 (as libpng makes its stream), of data given in
// order, with no flushes: the same bytes however the data is cut. Throws as deflate_in_chunks.
class WholeStreamDeflater {
  public:
    WholeStreamDeflater();
    ~WholeStreamDeflater();
    WholeStreamDeflater(const WholeStreamDeflater&) = delete;
    WholeStreamDeflater& operator=(const WholeStreamDeflater&) = delete;

    void add(std::span<const std::uint8_t> data);
    // The whole stream, header to check value; no data may be added after.
    std::vector<std::uint8_t> finish();

  private:
    struct Stream;
    std::unique_ptr<Stream> stream_;
    std::vector<std::uint8_t> out_;
};

// The one stream of `size` bytes of data read through `reader`, a chunk at a time, on this
// thread.
std::vector<std::uint8_t> deflate_whole_stream(std::uint64_t size, const DataReader& reader);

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
