/*
 * Compresses data as one zlib stream whose chunks are deflated as separate jobs. Each job reads
 * its chunk plus the window before it, and returns a piece of raw deflate data that ends on a byte
 * boundary, along with its Adler-32. The pieces, joined in order, form the stream once the header
 * is put before the first and the combined check value after the last.
 */
#include "export/chunked_deflate.hpp"

#include <zlib.h>

#include <algorithm>
#include <memory>
#include <string>

#include "export/encode_jobs.hpp"
#include "export/image_encoding.hpp"

namespace lumarix {

namespace {

constexpr int kLevel = 6;
constexpr int kWindowBits = 15;
constexpr std::uint64_t kWindowBytes = std::uint64_t{1} << kWindowBits;
constexpr int kMemLevel = 8;
// The zlib header of a 32 KiB window at the default level.
constexpr std::uint8_t kHeader[2] = {0x78, 0x9c};

void check(int result, const char* step) {
    if (result == Z_MEM_ERROR) throw std::bad_alloc();
    if (result != Z_OK) throw EncodeError(std::string("zlib could not ") + step);
}

// One thread's deflater and buffers.
struct Deflater {
    z_stream z{};
    DataReader read;
    std::vector<std::uint8_t> in, out;

    explicit Deflater(DataReader reader) : read(std::move(reader)) {
        // A raw deflate stream: the chunks carry neither header nor check value of their own.
        check(deflateInit2(&z, kLevel, Z_DEFLATED, -kWindowBits, kMemLevel, Z_DEFAULT_STRATEGY),
              "start");
    }
    ~Deflater() { deflateEnd(&z); }
    // zlib's internal state points back to its z_stream, and a copy would also end the same state
    // twice.
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    // Deflates data[begin, end), primed with up to a window of the data before it.
    std::vector<std::uint8_t> chunk(std::uint64_t begin, std::uint64_t end, bool last) {
        // For begin = 100000 the read starts at 67232, giving 32768 bytes of priming; the first
        // chunk has none.
        const std::uint64_t primed_from = begin > kWindowBytes ? begin - kWindowBytes : 0;
        const auto primed = static_cast<std::size_t>(begin - primed_from);
        in.resize(static_cast<std::size_t>(end - primed_from));
        read(primed_from, end, in.data());
        check(deflateReset(&z), "restart");
        if (primed > 0) {
            // The decoder already holds these bytes as output when it reaches this piece, so
            // matches may reach back into the previous chunk. The dictionary must be set after the
            // reset and before any input is deflated.
            check(deflateSetDictionary(&z, in.data(), static_cast<uInt>(primed)), "prime");
        }
        z.next_in = in.data() + primed;
        z.avail_in = static_cast<uInt>(in.size() - primed);
        // The bound for a finished stream, and room for the flush's empty stored block.
        out.resize(deflateBound(&z, z.avail_in) + 16);
        std::size_t made = 0;
        // A sync flush ends with an empty stored block aligned to a byte and leaves the stream
        // open, so the next piece can follow directly. Only the last chunk may mark the final
        // block.
        const int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
        for (;;) {
            z.next_out = out.data() + made;
            z.avail_out = static_cast<uInt>(out.size() - made);
            const int result = deflate(&z, flush);
            made = out.size() - z.avail_out;
            if (result == Z_STREAM_END) break;
            // Z_BUF_ERROR only means no progress was possible, as when the flush had exactly
            // filled the buffer on the previous call.
            if (result != Z_OK && result != Z_BUF_ERROR) check(result, "compress");
            // A flush is complete when it leaves room unused.
            if (z.avail_out > 0) {
                if (!last) break;
                throw EncodeError("zlib could not finish the stream");
            }
            // Resizing keeps the bytes made so far but may move them, which is why next_out is set
            // again on each pass.
            out.resize(out.size() * 2);
        }
        return {out.begin(), out.begin() + static_cast<std::ptrdiff_t>(made)};
    }
};

void append_big_endian(std::vector<std::uint8_t>& bytes, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        bytes.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

}  // namespace

std::vector<std::vector<std::uint8_t>> deflate_in_chunks(
    std::uint64_t size, int workers, const std::function<DataReader()>& make_reader) {
    // Rounds up, with a minimum of one chunk so that empty data still yields a complete stream.
    const std::size_t chunks =
        std::max<std::size_t>(1, (size + kDeflateChunkBytes - 1) / kDeflateChunkBytes);
    std::vector<std::vector<std::uint8_t>> pieces(chunks);
    std::vector<uLong> checks(chunks);
    run_encode_jobs(
        chunks, workers, [&] { return std::make_unique<Deflater>(make_reader()); },
        [&](std::unique_ptr<Deflater>& deflater, std::size_t j) {
            const std::uint64_t begin = j * kDeflateChunkBytes;
            const std::uint64_t end = std::min(size, begin + kDeflateChunkBytes);
            pieces[j] = deflater->chunk(begin, end, j + 1 == chunks);
            // The buffer starts with the priming bytes, which belong to the previous chunk's check
            // value and must be skipped here.
            const std::size_t own = deflater->in.size() - static_cast<std::size_t>(end - begin);
            checks[j] = adler32(adler32(0, nullptr, 0), deflater->in.data() + own,
                                static_cast<uInt>(end - begin));
        });

    uLong check_value = checks[0];
    for (std::size_t j = 1; j < chunks; ++j) {
        const std::uint64_t begin = j * kDeflateChunkBytes;
        const std::uint64_t length = std::min(size, begin + kDeflateChunkBytes) - begin;
        // Combining depends on order and on the length of the right-hand part, so the shorter last
        // chunk needs its true length.
        check_value = adler32_combine(check_value, checks[j], static_cast<z_off_t>(length));
    }
    // Done after the check values are taken and the jobs' pieces stored; with a single chunk,
    // front and back are the same piece and still come out in the right order.
    pieces.front().insert(pieces.front().begin(), std::begin(kHeader), std::end(kHeader));
    append_big_endian(pieces.back(), static_cast<std::uint32_t>(check_value));
    return pieces;
}

}  // namespace lumarix
