/*
 * Deflates filtered rows in chunks on several threads and emits them as the IDATs of one PNG.
 * deflate_next claims a chunk number under the mutex, compresses it unlocked from what
 * read_filtered supplies, stores the result and calls emit_ready. There one thread at a time
 * drains the finished chunks in order through write_part, while the others go back to deflating.
 * The mutex guards the counters and the per-chunk results; the held parts and the single stream
 * belong to whichever thread is emitting. The constructor sends the file's start, and finish may
 * add the end only after the last chunk is written.
 */
#include "export/png_row_encoder.hpp"

#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string_view>

#include "export/png_filters.hpp"

namespace lumarix {

namespace {

constexpr std::array<std::uint8_t, 8> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
constexpr std::uint8_t kColourTypeRgb = 2;
// A chunk's length, type and CRC.
constexpr std::size_t kChunkFrame = 12;

void put_big_endian(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

// A whole chunk: its length, type, data and CRC.
void put_chunk(std::vector<std::uint8_t>& out, std::string_view type,
               std::span<const std::uint8_t> data) {
    put_big_endian(out, static_cast<std::uint32_t>(data.size()));
    out.insert(out.end(), type.begin(), type.end());
    out.insert(out.end(), data.begin(), data.end());
    std::uint32_t crc = libdeflate_crc32(0, type.data(), 4);
    // Skipped for an empty chunk such as IEND: an empty span may have a null pointer, for which
    // libdeflate_crc32 returns its starting value and would lose the CRC of the type.
    if (!data.empty()) crc = libdeflate_crc32(crc, data.data(), data.size());
    put_big_endian(out, crc);
}

}  // namespace

// A thread's compressor and the room its reads of the filtered data use.
struct PngRowEncoder::Slot {
    std::unique_ptr<ChunkDeflater> deflater;
};

// line_, size_ and chunks_ are each computed from the one before, so their order of declaration in
// the class matters. With 300 bytes a row and 50 rows, line_ is 301 and size_ 15050.
PngRowEncoder::PngRowEncoder(const PixelRows& rows, std::span<const PngChunk> before_data,
                             int threads, Sink sink, RowsDone rows_done)
    : rows_(rows),
      line_(1 + rows.row_bytes()),
      size_(static_cast<std::uint64_t>(rows.height) * line_),
      chunks_(deflate_chunk_count(size_)),
      sink_(std::move(sink)),
      rows_done_(std::move(rows_done)),
      done_(chunks_),
      deflated_(chunks_, false),
      adlers_(chunks_, 1),
      zeros_(rows.row_bytes(), 0),
      whole_(std::make_unique<WholeStreamDeflater>()) {
    if (rows.bits != 8) throw std::invalid_argument("the row encoder writes 8-bit rows only");
    // At least one slot is made, even for a thread count of zero or less.
    for (int i = 0; i < std::max(1, threads); ++i) slots_.push_back(std::make_unique<Slot>());
    const auto w = static_cast<std::uint32_t>(rows.width);
    const auto h = static_cast<std::uint32_t>(rows.height);
    std::vector<std::uint8_t> header;
    put_big_endian(header, w);
    put_big_endian(header, h);
    header.insert(header.end(), {8, kColourTypeRgb, 0, 0, 0});
    std::vector<std::uint8_t> start(kSignature.begin(), kSignature.end());
    put_chunk(start, "IHDR", header);
    for (const PngChunk& chunk : before_data) {
        put_chunk(start, std::string_view(chunk.type.data(), chunk.type.size()), chunk.data);
    }
    sink_(start);
}

PngRowEncoder::~PngRowEncoder() = default;

// A row that two chunks share is filtered twice, the same way, from the row and the one above.
void PngRowEncoder::read_filtered(std::uint64_t begin, std::uint64_t end, std::uint8_t* out) const {
    // Positions count filter bytes too. With line_ 301, the range 600 to 602 lies in row 1, which
    // starts at 301, so from is 298 and to is 300: the row's last two bytes.
    const std::size_t bytes = rows_.row_bytes(), pixel = rows_.pixel_bytes();
    while (begin < end) {
        const int y = static_cast<int>(begin / line_);
        const std::uint64_t row_start = static_cast<std::uint64_t>(y) * line_;
        const std::uint64_t row_end = std::min(end, row_start + line_);
        const std::uint8_t* row = rows_.row(y);
        const std::uint8_t* prior = y == 0 ? zeros_.data() : rows_.row(y - 1);
        // The choice looks at the whole row even when only part of it is wanted, so both chunks
        // sharing a row agree on its filter.
        const PngFilter type = choose_png_filter(row, prior, bytes, pixel);
        // The type byte goes out only when the range includes the row's start; a range may also
        // end straight after it.
        if (begin == row_start) {
            *out++ = static_cast<std::uint8_t>(type);
            ++begin;
        }
        if (begin < row_end) {
            const auto from = static_cast<std::size_t>(begin - row_start - 1);
            const auto to = static_cast<std::size_t>(row_end - row_start - 1);
            filter_png_row(type, row, prior, pixel, from, to, out);
            out += to - from;
            begin = row_end;
        }
    }
}

int PngRowEncoder::rows_needed(std::size_t j) const {
    const std::uint64_t end = std::min(size_, (j + 1) * kDeflateChunkBytes);
    // Rounds up, since a partly read row must be final too: with line_ 301 and an end of 1000,
    // 1300 / 301 gives 4 rows.
    return static_cast<int>((end + line_ - 1) / line_);
}

bool PngRowEncoder::deflate_next(int final_rows, int slot_number) {
    std::size_t j = 0;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        // Chunks are taken in order and later ones never need fewer rows, so when the next is not
        // ready none after it is.
        if (next_ == chunks_ || rows_needed(next_) > final_rows) return false;
        j = next_++;
    }
    // The slot is used without the lock, so two threads must not share a number at the same time.
    Slot& slot = *slots_.at(static_cast<std::size_t>(slot_number));
    if (!slot.deflater) {
        slot.deflater = std::make_unique<ChunkDeflater>(
            ChunkCompressor::libdeflate,
            [this](std::uint64_t begin, std::uint64_t end, std::uint8_t* out) {
                read_filtered(begin, end, out);
            });
    }
    // The slow part runs unlocked, which lets chunks deflate side by side; only storing the result
    // takes the mutex again.
    DeflatedChunk made = slot.deflater->chunk(size_, j);
    std::unique_lock<std::mutex> lock(mutex_);
    done_[j] = std::move(made.bytes);
    adlers_[j] = made.adler;
    deflated_[j] = true;
    emit_ready(lock);
    return true;
}

// Entered and left with the lock held. Returning early loses nothing: the caller has already
// marked its chunk under this lock, and the emitting thread looks at the marks again after each
// write.
void PngRowEncoder::emit_ready(std::unique_lock<std::mutex>& lock) {
    if (emitting_) return;  // that thread writes this chunk too
    emitting_ = true;
    // Also runs when the sink throws while the lock is released: it locks again before clearing
    // the flag, so the flag changes only under the mutex and is not left set.
    struct Done {
        bool& flag;
        std::unique_lock<std::mutex>& lock;
        ~Done() {
            if (!lock.owns_lock()) lock.lock();
            flag = false;
        }
    } done{emitting_, lock};
    while (written_ < chunks_ && deflated_[written_]) {
        const std::size_t j = written_;
        const std::vector<std::uint8_t> bytes = std::move(done_[j]);
        done_[j] = {};
        std::vector<std::uint8_t> data;
        data.reserve(bytes.size() + 6);
        // The zlib header goes in front of the first chunk and the checksum behind the last, so a
        // single chunk gets both; they are the 6 extra bytes reserved.
        if (j == 0) {
            const std::array<std::uint8_t, 2> header = zlib_stream_header();
            data.insert(data.end(), header.begin(), header.end());
        }
        data.insert(data.end(), bytes.begin(), bytes.end());
        if (j + 1 == chunks_) {
            const std::array<std::uint8_t, 4> check = zlib_stream_check(adlers_, size_);
            data.insert(data.end(), check.begin(), check.end());
        }
        // Other threads can take and store chunks while the sink runs.
        lock.unlock();
        write_part(j, bytes.size(), std::move(data));
        if (rows_done_ && j + 1 < chunks_) {
            // The next chunk reads from the window before it on, and the row above that as the
            // first row's prior.
            const auto next_first =
                static_cast<int>(((j + 1) * kDeflateChunkBytes - kDeflateWindowBytes) / line_);
            // Row next_first - 1 is kept as the prior row: if the next chunk reads from row 10 on,
            // rows 0 to 8 are let go and row 9 stays.
            if (next_first > 1) rows_done_(next_first - 1);
        }
        lock.lock();
        // Counted only after the write has returned, so finish cannot put IEND ahead of data still
        // on its way.
        ++written_;
    }
}

void PngRowEncoder::write_part(std::size_t j, std::size_t deflated,
                               std::vector<std::uint8_t> part) {
    std::vector<std::uint8_t> chunk;
    chunk.reserve(part.size() + kChunkFrame);
    put_chunk(chunk, "IDAT", part);
    // A non-null whole_ means that no chunk so far has failed the flatness test. The first to fail
    // it ends the holding for good, and the parts held go out before this one to keep the order.
    if (whole_ && !chunk_nearly_flat(deflated, size_, j)) {
        whole_.reset();
        for (const auto& held : held_) sink_(held);
        std::vector<std::vector<std::uint8_t>>().swap(held_);
    }
    if (!whole_) {
        sink_(chunk);
        return;
    }
    // The chunk's rows are all still here: its own are final, and the rows before are let go
    // only after it.
    const std::uint64_t begin = j * kDeflateChunkBytes;
    const std::uint64_t end = std::min(size_, begin + kDeflateChunkBytes);
    chunk_data_.resize(static_cast<std::size_t>(end - begin));
    read_filtered(begin, end, chunk_data_.data());
    whole_->add(chunk_data_);
    held_bytes_ += part.size();
    held_.push_back(std::move(chunk));
    // Only the last chunk goes past here, with every part held, to choose between the parts and
    // the single stream.
    if (j + 1 < chunks_) return;
    std::vector<std::uint8_t>().swap(chunk_data_);
    const std::vector<std::uint8_t> whole = whole_->finish();
    whole_.reset();
    if (whole_stream_is_shorter(whole.size(), held_bytes_, held_.size(), kChunkFrame)) {
        std::vector<std::uint8_t> one;
        one.reserve(whole.size() + kChunkFrame);
        put_chunk(one, "IDAT", whole);
        sink_(one);
    } else {
        for (const auto& held : held_) sink_(held);
    }
    std::vector<std::vector<std::uint8_t>>().swap(held_);
}

void PngRowEncoder::finish() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (written_ != chunks_) throw std::logic_error("the image data is not all written");
    }
    std::vector<std::uint8_t> end;
    put_chunk(end, "IEND", {});
    sink_(end);
}

}  // namespace lumarix
