#pragma once
// One zlib stream made by deflating its data in pieces on several threads.
//
// The data is cut into chunks of kDeflateChunkBytes. Each chunk is deflated on its own (zlib,
// level 6, a 32 KiB window), primed with the 32 KiB of data before it so that its matches can
// reach back as far as they would in one pass, and ended on a byte boundary with a sync flush
// (the last with the final block). Joined in order, the chunks make one zlib stream whose
// Adler-32 is combined from theirs. The cut depends only on the data's length, so the stream is
// the same bytes for any worker count.

#include <cstdint>
#include <functional>
#include <vector>

namespace lumarix {

inline constexpr std::uint64_t kDeflateChunkBytes = std::uint64_t{1} << 20;

// Writes bytes [begin, end) of the data to `out`.
using DataReader = std::function<void(std::uint64_t begin, std::uint64_t end, std::uint8_t* out)>;

// The zlib stream of `size` bytes of data, in pieces: one per chunk, the first beginning with the
// stream's header and the last ending with its Adler-32. `make_reader` is called once on each
// thread, for the reader that thread uses. Runs on up to `workers` threads (0: the logical
// processors). Throws EncodeError when zlib fails, std::bad_alloc when memory runs out.
std::vector<std::vector<std::uint8_t>> deflate_in_chunks(
    std::uint64_t size, int workers, const std::function<DataReader()>& make_reader);

}  // namespace lumarix
