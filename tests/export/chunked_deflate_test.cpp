#include <gtest/gtest.h>

#include <zlib.h>

#include <atomic>
#include <cstdint>
#include <random>
#include <vector>

#include "export/chunked_deflate.hpp"

namespace lumarix {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Data that repeats a random block of 10007 bytes with a little noise, so that most of it is
// matches reaching back across the chunk boundaries.
Bytes repetitive_data(std::size_t size) {
    std::mt19937 random(21);
    Bytes block(10007);
    for (auto& b : block) b = static_cast<std::uint8_t>(random() & 0xff);
    Bytes data(size);
    for (std::size_t i = 0; i < size; ++i) {
        data[i] = static_cast<std::uint8_t>(block[i % block.size()] ^ (random() % 61 == 0));
    }
    return data;
}

struct Stream {
    Bytes bytes;
    std::size_t pieces = 0;
    int readers = 0;
};

Bytes random_data(std::size_t size) {
    std::mt19937 random(22);
    Bytes data(size);
    for (auto& b : data) b = static_cast<std::uint8_t>(random() & 0xff);
    return data;
}

constexpr ChunkCompressor kCompressors[] = {ChunkCompressor::zlib_primed,
                                            ChunkCompressor::libdeflate};

const char* name_of(ChunkCompressor compressor) {
    return compressor == ChunkCompressor::libdeflate ? "libdeflate" : "zlib";
}

Stream deflate_data(const Bytes& data, int workers,
                    ChunkCompressor compressor = ChunkCompressor::zlib_primed) {
    std::atomic<int> readers{0};
    const auto pieces = deflate_in_chunks(
        data.size(), workers,
        [&]() -> DataReader {
            ++readers;
            return [&data](std::uint64_t begin, std::uint64_t end, std::uint8_t* out) {
                std::copy(data.begin() + static_cast<std::ptrdiff_t>(begin),
                          data.begin() + static_cast<std::ptrdiff_t>(end), out);
            };
        },
        compressor);
    Stream stream{{}, pieces.size(), readers.load()};
    for (const Bytes& piece : pieces)
        stream.bytes.insert(stream.bytes.end(), piece.begin(), piece.end());
    return stream;
}

Bytes inflate_all(const Bytes& stream, std::size_t expected) {
    Bytes data(expected + 1);
    uLongf size = data.size();
    EXPECT_EQ(uncompress(data.data(), &size, stream.data(), stream.size()), Z_OK);
    data.resize(size);
    return data;
}

std::size_t one_pass_size(const Bytes& data) {
    Bytes out(compressBound(data.size()));
    uLongf size = out.size();
    compress2(out.data(), &size, data.data(), data.size(), 6);
    return size;
}

// zlib reads the joined pieces back as the data, its Adler-32 included, for lengths on both
// sides of the chunk boundaries, from either compressor, on data that compresses well and on
// data that does not (which libdeflate stores).
TEST(ChunkedDeflate, TheJoinedPiecesAreOneZlibStreamOfTheData) {
    constexpr std::uint64_t C = kDeflateChunkBytes;
    for (const ChunkCompressor compressor : kCompressors) {
        for (const std::uint64_t size :
             {std::uint64_t{0}, std::uint64_t{1}, C - 1, C, C + 1, 2 * C + 12345}) {
            for (const Bytes& data : {repetitive_data(size), random_data(size)}) {
                const Stream stream = deflate_data(data, 4, compressor);
                EXPECT_EQ(stream.pieces, std::max<std::uint64_t>(1, (size + C - 1) / C)) << size;
                ASSERT_GE(stream.bytes.size(), 6u);
                EXPECT_EQ(stream.bytes[0], 0x78);
                EXPECT_EQ(stream.bytes[1], 0x9c);
                EXPECT_EQ(inflate_all(stream.bytes, data.size()), data)
                    << size << ", " << name_of(compressor);
            }
        }
    }
}

// Each chunk is primed with the data before it, so matches reach across the cuts and the
// stream is about as short as one deflate of the whole data makes it.
TEST(ChunkedDeflate, PrimingKeepsTheStreamAsShortAsOnePass) {
    const Bytes data = repetitive_data(3 * kDeflateChunkBytes + 999);
    const std::size_t chunked = deflate_data(data, 3).bytes.size();
    EXPECT_LE(static_cast<double>(chunked), 1.005 * static_cast<double>(one_pass_size(data)) + 64);
}

// libdeflate's unprimed chunks of image-like rows (smooth shading with fine noise, rows of
// 3000 bytes) are no more than 0.5% larger than one zlib pass at level 6 over the whole data.
TEST(ChunkedDeflate, LibdeflateChunksOfImageRowsAreAsShortAsOneZlibPass) {
    std::mt19937 random(23);
    constexpr std::size_t kRow = 3000;
    Bytes data(3 * kDeflateChunkBytes + 777);
    for (std::size_t i = 0; i < data.size(); ++i) {
        const std::size_t x = i % kRow, y = i / kRow;
        data[i] = static_cast<std::uint8_t>((x / 3 + y) / 8 + random() % 3);
    }
    const std::size_t chunked = deflate_data(data, 3, ChunkCompressor::libdeflate).bytes.size();
    EXPECT_LE(static_cast<double>(chunked), 1.005 * static_cast<double>(one_pass_size(data)));
}

TEST(ChunkedDeflate, TheStreamIsTheSameForAnyWorkerCount) {
    const Bytes data = repetitive_data(5 * kDeflateChunkBytes / 2);
    for (const ChunkCompressor compressor : kCompressors) {
        const Stream one = deflate_data(data, 1, compressor);
        EXPECT_EQ(one.readers, 1);
        for (const int workers : {2, 3, 8}) {
            const Stream many = deflate_data(data, workers, compressor);
            EXPECT_EQ(many.bytes, one.bytes) << workers << " workers, " << name_of(compressor);
            // One reader a thread, at most a chunk each.
            EXPECT_LE(many.readers, std::min(workers, 3));
        }
    }
}

}  // namespace
}  // namespace lumarix
