#include "export/chunked_deflate.hpp"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <memory>
#include <new>
#include <string>

#include "export/deflate_blocks.hpp"
#include "export/encode_jobs.hpp"
#include "export/image_encoding.hpp"

namespace lumarix {

// A thread's chunk compressor.
class ChunkDeflater::Deflater {
  public:
    virtual ~Deflater() = default;
    virtual DeflatedChunk chunk(std::uint64_t begin, std::uint64_t end, bool last) = 0;
};

namespace {

constexpr int kLevel = 6;
constexpr int kWindowBits = 15;
constexpr std::uint64_t kWindowBytes = kDeflateWindowBytes;
static_assert(kWindowBytes == std::uint64_t{1} << kWindowBits);
constexpr int kMemLevel = 8;
// libdeflate's level 7 searches for matches deeper than its level 6: on smooth images (cubic
// enlargements, graphics) its file was up to 12% shorter, and level 6's was up to 13% longer
// than libpng's at level 6; on photographic data the two levels take the same time and make
// the same bytes.
constexpr int kLibdeflateLevel = 7;
// A chunk that libdeflate makes shorter than this share of its data is deflated by zlib too (as
// libpng calls it: level 6, memory level 9), primed with the 32 KiB before it, and the shorter
// is kept: on such data zlib was at times the shorter by up to 1.5% (by 1% on a 480 x 360
// result, whatever libdeflate's level up to 9). On photographic data (over 60%) libdeflate was
// always the shorter, by some 4% on the bench image, which is spared zlib's time.
constexpr std::size_t kZlibTrialPercent = 60;
constexpr int kLibpngMemLevel = 9;
// zlib is tried on the whole chunk only when it is about as short as libdeflate or shorter on
// the chunk's first 128 KiB.
constexpr std::size_t kSampleBytes = std::size_t{128} << 10;
constexpr std::size_t kSampleMarginPercent = 1;
// A chunk that libdeflate deflates to under 1/64 is tried with zlib whole.
constexpr std::size_t kFlatShare = 64;
// The zlib header of a 32 KiB window at the default level.
constexpr std::uint8_t kHeader[2] = {0x78, 0x9c};
// Room after a libdeflate stream for the reads of the block walk and the empty stored block.
constexpr std::size_t kSlack = 16;

void check(int result, const char* step) {
    if (result == Z_MEM_ERROR) throw std::bad_alloc();
    if (result != Z_OK) throw EncodeError(std::string("zlib could not ") + step);
}

using Piece = DeflatedChunk;
using Deflater = ChunkDeflater::Deflater;

// A raw deflate stream (the chunks carry neither header nor check value of their own) at
// level 6 with a 32 KiB window.
class ZlibStream {
  public:
    explicit ZlibStream(int mem_level) {
        check(deflateInit2(&z_, kLevel, Z_DEFLATED, -kWindowBits, mem_level, Z_DEFAULT_STRATEGY),
              "start");
    }
    ~ZlibStream() { deflateEnd(&z_); }
    ZlibStream(const ZlibStream&) = delete;
    ZlibStream& operator=(const ZlibStream&) = delete;

    // Deflates in[0, size) into `out` (resized to fit) after `primed` bytes of dictionary at
    // in[-primed, 0), finished when `last`, else ended with a sync flush. Returns the length.
    std::size_t deflate_chunk(const std::uint8_t* in, std::size_t size, std::size_t primed,
                              bool last, std::vector<std::uint8_t>& out) {
        check(deflateReset(&z_), "restart");
        if (primed > 0) {
            check(deflateSetDictionary(&z_, in - primed, static_cast<uInt>(primed)), "prime");
        }
        z_.next_in = const_cast<std::uint8_t*>(in);
        z_.avail_in = static_cast<uInt>(size);
        // The bound for a finished stream, and room for the flush's empty stored block.
        out.resize(deflateBound(&z_, z_.avail_in) + 16);
        std::size_t made = 0;
        const int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
        for (;;) {
            z_.next_out = out.data() + made;
            z_.avail_out = static_cast<uInt>(out.size() - made);
            const int result = deflate(&z_, flush);
            made = out.size() - z_.avail_out;
            if (result == Z_STREAM_END) break;
            if (result != Z_OK && result != Z_BUF_ERROR) check(result, "compress");
            // A flush is complete when it leaves room unused.
            if (z_.avail_out > 0) {
                if (!last) break;
                throw EncodeError("zlib could not finish the stream");
            }
            out.resize(out.size() * 2);
        }
        return made;
    }

  private:
    z_stream z_{};
};

// zlib, each chunk primed with the window of data before it.
class ZlibDeflater final : public Deflater {
  public:
    explicit ZlibDeflater(DataReader reader) : z_(kMemLevel), read_(std::move(reader)) {}

    Piece chunk(std::uint64_t begin, std::uint64_t end, bool last) override {
        const std::uint64_t primed_from = begin > kWindowBytes ? begin - kWindowBytes : 0;
        const auto primed = static_cast<std::size_t>(begin - primed_from);
        in_.resize(static_cast<std::size_t>(end - primed_from));
        read_(primed_from, end, in_.data());
        const std::uint8_t* own = in_.data() + primed;
        const auto size = static_cast<std::size_t>(end - begin);
        const std::size_t made = z_.deflate_chunk(own, size, primed, last, out_);
        return {{out_.begin(), out_.begin() + static_cast<std::ptrdiff_t>(made)},
                static_cast<std::uint32_t>(adler32_z(adler32(0, nullptr, 0), own, size))};
    }

  private:
    ZlibStream z_;
    DataReader read_;
    std::vector<std::uint8_t> in_, out_;
};

// libdeflate, each chunk on its own; where the data compresses well, zlib too, keeping the
// shorter.
class LibdeflateDeflater final : public Deflater {
  public:
    explicit LibdeflateDeflater(DataReader reader)
        : compressor_(libdeflate_alloc_compressor(kLibdeflateLevel)),
          zlib_(kLibpngMemLevel),
          read_(std::move(reader)) {
        if (compressor_ == nullptr) throw std::bad_alloc();
    }
    ~LibdeflateDeflater() override { libdeflate_free_compressor(compressor_); }
    LibdeflateDeflater(const LibdeflateDeflater&) = delete;
    LibdeflateDeflater& operator=(const LibdeflateDeflater&) = delete;

    Piece chunk(std::uint64_t begin, std::uint64_t end, bool last) override {
        const auto size = static_cast<std::size_t>(end - begin);
        // The chunk's data, after room for the window before it, which is read only for zlib.
        in_.resize(kWindowBytes + size);
        std::uint8_t* own = in_.data() + kWindowBytes;
        read_(begin, end, own);
        Piece piece;
        piece.bytes.resize(libdeflate_deflate_compress_bound(compressor_, size) + kSlack);
        std::size_t made = libdeflate_deflate_compress(compressor_, own, size, piece.bytes.data(),
                                                       piece.bytes.size());
        if (made == 0) throw EncodeError("libdeflate could not compress the image data");
        std::fill(piece.bytes.begin() + static_cast<std::ptrdiff_t>(made), piece.bytes.end(), 0);
        if (!last) made = make_stream_continuable(piece.bytes.data(), made);
        piece.bytes.resize(made);
        if (100 * made < kZlibTrialPercent * size) {
            const auto primed = static_cast<std::size_t>(std::min(begin, kWindowBytes));
            if (primed > 0) read_(begin - primed, begin, own - primed);
            if (zlib_may_be_shorter(own, size, primed, made)) {
                const std::size_t zlib_made = zlib_.deflate_chunk(own, size, primed, last, out_);
                if (zlib_made < made) {
                    piece.bytes.assign(out_.begin(),
                                       out_.begin() + static_cast<std::ptrdiff_t>(zlib_made));
                }
            }
        }
        piece.adler = libdeflate_adler32(1, own, size);
        return piece;
    }

  private:
    // Whether zlib deflates the chunk's first kSampleBytes, primed as the chunk would be, to
    // less than kSampleMarginPercent over what libdeflate makes of them: on smooth images
    // libdeflate is the shorter by 3 to 5%, and the whole chunk is spared zlib.
    bool zlib_may_be_shorter(const std::uint8_t* own, std::size_t size, std::size_t primed,
                             std::size_t made) {
        // Nearly flat data, which zlib deflates about as fast as libdeflate and where a sample
        // tells little.
        if (size <= kSampleBytes || kFlatShare * made < size) return true;
        sample_.resize(libdeflate_deflate_compress_bound(compressor_, kSampleBytes));
        const std::size_t ours = libdeflate_deflate_compress(compressor_, own, kSampleBytes,
                                                             sample_.data(), sample_.size());
        if (ours == 0) throw EncodeError("libdeflate could not compress the image data");
        const std::size_t zlib = zlib_.deflate_chunk(own, kSampleBytes, primed, false, out_);
        return 100 * zlib < (100 + kSampleMarginPercent) * ours;
    }

    libdeflate_compressor* compressor_;
    ZlibStream zlib_;
    DataReader read_;
    std::vector<std::uint8_t> in_, out_, sample_;
};

std::unique_ptr<Deflater> deflater_of(ChunkCompressor compressor, DataReader reader) {
    if (compressor == ChunkCompressor::libdeflate) {
        return std::make_unique<LibdeflateDeflater>(std::move(reader));
    }
    return std::make_unique<ZlibDeflater>(std::move(reader));
}

}  // namespace

std::size_t deflate_chunk_count(std::uint64_t size) {
    return std::max<std::size_t>(1, (size + kDeflateChunkBytes - 1) / kDeflateChunkBytes);
}

std::array<std::uint8_t, 2> zlib_stream_header() {
    return {kHeader[0], kHeader[1]};
}

std::array<std::uint8_t, 4> zlib_stream_check(std::span<const std::uint32_t> chunk_adlers,
                                              std::uint64_t size) {
    uLong check_value = chunk_adlers[0];
    for (std::size_t j = 1; j < chunk_adlers.size(); ++j) {
        const std::uint64_t begin = j * kDeflateChunkBytes;
        const std::uint64_t length = std::min(size, begin + kDeflateChunkBytes) - begin;
        check_value = adler32_combine(check_value, chunk_adlers[j], static_cast<z_off_t>(length));
    }
    const auto v = static_cast<std::uint32_t>(check_value);
    return {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
            static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
}

bool chunk_nearly_flat(std::size_t deflated, std::uint64_t size, std::size_t j) {
    const std::uint64_t begin = j * kDeflateChunkBytes;
    const std::uint64_t bytes = std::min(size, begin + kDeflateChunkBytes) - begin;
    return kFlatChunkShare * deflated < bytes;
}

bool chunks_nearly_flat(const std::vector<std::vector<std::uint8_t>>& pieces, std::uint64_t size) {
    for (std::size_t j = 0; j < pieces.size(); ++j) {
        // Without the stream's header before the first and its check value after the last.
        std::size_t deflated = pieces[j].size();
        if (j == 0) deflated -= sizeof kHeader;
        if (j + 1 == pieces.size()) deflated -= 4;
        if (!chunk_nearly_flat(deflated, size, j)) return false;
    }
    return true;
}

bool whole_stream_is_shorter(std::size_t whole, std::uint64_t pieces_bytes, std::size_t pieces,
                             std::size_t frame) {
    return whole + frame < pieces_bytes + pieces * frame;
}

struct WholeStreamDeflater::Stream {
    z_stream z{};
};

WholeStreamDeflater::WholeStreamDeflater() : stream_(std::make_unique<Stream>()) {
    check(deflateInit2(&stream_->z, kLevel, Z_DEFLATED, kWindowBits, kLibpngMemLevel,
                       Z_DEFAULT_STRATEGY),
          "start");
}

WholeStreamDeflater::~WholeStreamDeflater() {
    deflateEnd(&stream_->z);
}

void WholeStreamDeflater::add(std::span<const std::uint8_t> data) {
    z_stream& z = stream_->z;
    z.next_in = const_cast<std::uint8_t*>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    while (z.avail_in > 0) {
        if (out_.size() - z.total_out < (std::size_t{1} << 16)) {
            out_.resize(std::max<std::size_t>(std::size_t{1} << 17, 2 * out_.size()));
        }
        z.next_out = out_.data() + z.total_out;
        z.avail_out = static_cast<uInt>(out_.size() - z.total_out);
        const int result = deflate(&z, Z_NO_FLUSH);
        if (result != Z_OK && result != Z_BUF_ERROR) check(result, "compress");
    }
}

std::vector<std::uint8_t> WholeStreamDeflater::finish() {
    z_stream& z = stream_->z;
    z.next_in = nullptr;
    z.avail_in = 0;
    for (;;) {
        if (out_.size() - z.total_out < (std::size_t{1} << 16)) {
            out_.resize(std::max<std::size_t>(std::size_t{1} << 17, 2 * out_.size()));
        }
        z.next_out = out_.data() + z.total_out;
        z.avail_out = static_cast<uInt>(out_.size() - z.total_out);
        const int result = deflate(&z, Z_FINISH);
        if (result == Z_STREAM_END) break;
        if (result != Z_OK && result != Z_BUF_ERROR) check(result, "compress");
    }
    out_.resize(z.total_out);
    return std::move(out_);
}

std::vector<std::uint8_t> deflate_whole_stream(std::uint64_t size, const DataReader& reader) {
    WholeStreamDeflater whole;
    std::vector<std::uint8_t> chunk;
    for (std::uint64_t begin = 0; begin < size; begin += kDeflateChunkBytes) {
        const std::uint64_t end = std::min(size, begin + kDeflateChunkBytes);
        chunk.resize(static_cast<std::size_t>(end - begin));
        reader(begin, end, chunk.data());
        whole.add(chunk);
    }
    return whole.finish();
}

ChunkDeflater::ChunkDeflater(ChunkCompressor compressor, DataReader reader)
    : deflater_(deflater_of(compressor, std::move(reader))) {}

ChunkDeflater::~ChunkDeflater() = default;

DeflatedChunk ChunkDeflater::chunk(std::uint64_t size, std::size_t j) {
    const std::uint64_t begin = j * kDeflateChunkBytes;
    const std::uint64_t end = std::min(size, begin + kDeflateChunkBytes);
    return deflater_->chunk(begin, end, j + 1 == deflate_chunk_count(size));
}

std::vector<std::vector<std::uint8_t>> deflate_in_chunks(
    std::uint64_t size, int workers, const std::function<DataReader()>& make_reader,
    ChunkCompressor compressor, FileProgress* progress) {
    const std::size_t chunks = deflate_chunk_count(size);
    add_parts_total(progress, static_cast<std::int64_t>(chunks));
    std::vector<std::vector<std::uint8_t>> pieces(chunks);
    std::vector<std::uint32_t> checks(chunks);
    run_encode_jobs(
        chunks, workers, [&] { return ChunkDeflater(compressor, make_reader()); },
        [&](ChunkDeflater& deflater, std::size_t j) {
            if (progress && progress->stop.stop_requested()) throw WriteStopped();
            DeflatedChunk piece = deflater.chunk(size, j);
            pieces[j] = std::move(piece.bytes);
            checks[j] = piece.adler;
            add_parts_done(progress);
        });
    const std::array<std::uint8_t, 2> header = zlib_stream_header();
    pieces.front().insert(pieces.front().begin(), header.begin(), header.end());
    const std::array<std::uint8_t, 4> check = zlib_stream_check(checks, size);
    pieces.back().insert(pieces.back().end(), check.begin(), check.end());
    return pieces;
}

}  // namespace lumarix
