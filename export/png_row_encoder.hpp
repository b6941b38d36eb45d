#pragma once
// An 8-bit R,G,B PNG file made while its image is still being made: each chunk of the image data
// is deflated as soon as the rows it holds are final, and the file's bytes go out in order as
// soon as they exist, so that none of the file need be held whole.
//
// The bytes are those of encode_png for the finished image, whatever order the chunks are
// deflated in and on however many threads. While every chunk written so far is nearly flat
// (chunked_deflate.hpp), their parts are held back (a few KiB each) and their data is deflated
// meanwhile as one stream too, on the thread that writes; the first chunk that is not flat
// sends the parts held on and drops the one stream, and if none is, the shorter is written.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "export/chunked_deflate.hpp"
#include "export/pixel_rows.hpp"
#include "export/profile_embedding.hpp"

namespace lumarix {

class PngRowEncoder {
  public:
    // Takes the next bytes of the file; called on one thread at a time, in the file's order.
    using Sink = std::function<void(std::span<const std::uint8_t>)>;
    // Told, after the chunk that last reads them has gone to the sink (or been held back, while
    // all are nearly flat), that rows [0, n) will not be read again (n rising), so that their
    // memory may go; called on one thread at a time.
    using RowsDone = std::function<void(int n)>;

    // The file of `rows` (8 bits a sample; they must outlive the encoder, and only rows said to
    // be final are read), with `before_data` as encode_png writes them. Up to `threads` threads
    // may deflate at once, each under its own slot number. The file's start (signature, header
    // and `before_data`) goes to `sink` here. Throws std::invalid_argument for rows of another
    // depth.
    PngRowEncoder(const PixelRows& rows, std::span<const PngChunk> before_data, int threads,
                  Sink sink, RowsDone rows_done = {});
    ~PngRowEncoder();
    PngRowEncoder(const PngRowEncoder&) = delete;
    PngRowEncoder& operator=(const PngRowEncoder&) = delete;

    // The rows [0, n) that chunk j of the image data reads.
    int rows_needed(std::size_t j) const;
    std::size_t chunks() const { return chunks_; }

    // Deflates the next chunk that no thread has taken, when its rows are among [0, final_rows);
    // false when there is none. The chunks that this one completes, in order from the first not
    // yet written, go to the sink from this thread. Safe on several threads at once, each under
    // its own `slot`; a throw (from the compressor or the sink) leaves the file unfinished.
    bool deflate_next(int final_rows, int slot);

    // Writes the file's end, once every chunk has been deflated; throws std::logic_error before.
    void finish();

  private:
    struct Slot;
    void emit_ready(std::unique_lock<std::mutex>& lock);
    // Bytes [begin, end) of the filtered data, each row's filter chosen as encode_png chooses it.
    void read_filtered(std::uint64_t begin, std::uint64_t end, std::uint8_t* out) const;
    // Writes chunk j's IDAT, or holds it while every chunk so far is nearly flat.
    void write_part(std::size_t j, std::size_t deflated, std::vector<std::uint8_t> part);

    PixelRows rows_;
    std::uint64_t line_;  // 1 + the row's bytes
    std::uint64_t size_;  // of the filtered data
    std::size_t chunks_;
    Sink sink_;
    RowsDone rows_done_;
    std::vector<std::unique_ptr<Slot>> slots_;

    std::mutex mutex_;
    std::size_t next_ = 0;     // the next chunk to take
    std::size_t written_ = 0;  // chunks gone to the sink
    bool emitting_ = false;    // a thread is writing to the sink
    std::vector<std::vector<std::uint8_t>> done_;
    std::vector<bool> deflated_;
    std::vector<std::uint32_t> adlers_;
    std::vector<std::uint8_t> zeros_;  // the row above the first

    // Touched only by the thread writing to the sink.
    std::unique_ptr<WholeStreamDeflater> whole_;   // while every chunk so far is nearly flat
    std::vector<std::vector<std::uint8_t>> held_;  // their IDATs
    std::uint64_t held_bytes_ = 0;                 // of the IDATs' data
    std::vector<std::uint8_t> chunk_data_;
};

}  // namespace lumarix
