// Finding a deflate stream's final block, and making a stream a part that another can follow,
// on streams of every block type that zlib makes.

#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdint>
#include <random>
#include <vector>

#include "export/deflate_blocks.hpp"
#include "export/image_encoding.hpp"

namespace lumarix {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes sample_data(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    Bytes data(size);
    for (std::size_t i = 0; i < size; ++i) {
        // Runs, repeats and noise, so that literals, lengths and distances all appear.
        data[i] = i % 97 < 40 ? static_cast<std::uint8_t>(i / 7)
                              : static_cast<std::uint8_t>(random() % (i % 5 == 0 ? 256 : 9));
    }
    return data;
}

struct Made {
    Bytes stream;          // a raw deflate stream and 16 bytes of slack
    std::size_t size = 0;  // the stream's own bytes
};

// A raw deflate stream of `data` by zlib in `pieces`, each but the last ended with a full
// flush, the last finished.
Made zlib_stream(const Bytes& data, int level, int strategy, int pieces) {
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, -15, 8, strategy), Z_OK);
    Made made;
    made.stream.resize(deflateBound(&z, data.size()) + 64 * static_cast<std::size_t>(pieces) + 16);
    z.next_out = made.stream.data();
    z.avail_out = static_cast<uInt>(made.stream.size() - 16);
    for (int k = 0; k < pieces; ++k) {
        const std::size_t from = data.size() * static_cast<std::size_t>(k) / pieces;
        const std::size_t to = data.size() * static_cast<std::size_t>(k + 1) / pieces;
        z.next_in = const_cast<Bytef*>(data.data() + from);
        z.avail_in = static_cast<uInt>(to - from);
        const bool last = k + 1 == pieces;
        EXPECT_EQ(deflate(&z, last ? Z_FINISH : Z_FULL_FLUSH), last ? Z_STREAM_END : Z_OK);
    }
    made.size = made.stream.size() - 16 - z.avail_out;
    deflateEnd(&z);
    std::fill(made.stream.begin() + static_cast<std::ptrdiff_t>(made.size), made.stream.end(), 0);
    return made;
}

// zlib's own account of where the final block begins and where it ends, to the bit: inflate
// stops at every block boundary when asked (the end of the final block among them), and says
// how many bits of the bytes it took are still unused.
FinalBlock zlib_final_block(const Made& made) {
    z_stream z{};
    EXPECT_EQ(inflateInit2(&z, -15), Z_OK);
    Bytes out(1 << 22);
    z.next_in = const_cast<Bytef*>(made.stream.data());
    z.avail_in = static_cast<uInt>(made.size);
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    std::vector<std::uint64_t> boundaries = {0};  // the first block begins the stream
    for (;;) {
        const int result = inflate(&z, Z_BLOCK);
        if (result == Z_STREAM_END) break;
        EXPECT_EQ(result, Z_OK);
        if (result != Z_OK) break;
        const std::uint64_t bit = 8 * std::uint64_t{z.total_in} - (z.data_type & 63);
        if ((z.data_type & 128) != 0 && (boundaries.empty() || boundaries.back() != bit)) {
            boundaries.push_back(bit);
        }
    }
    inflateEnd(&z);
    EXPECT_GE(boundaries.size(), 2u);
    if (boundaries.size() < 2) return {};
    return {boundaries[boundaries.size() - 2], boundaries.back()};
}

Bytes inflate_raw(const Bytes& stream) {
    z_stream z{};
    EXPECT_EQ(inflateInit2(&z, -15), Z_OK);
    Bytes out(1 << 20), data;
    z.next_in = const_cast<Bytef*>(stream.data());
    z.avail_in = static_cast<uInt>(stream.size());
    int result = Z_OK;
    while (result == Z_OK) {
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        result = inflate(&z, Z_NO_FLUSH);
        data.insert(data.end(), out.begin(), out.end() - z.avail_out);
    }
    EXPECT_EQ(result, Z_STREAM_END);
    EXPECT_EQ(z.avail_in, 0u);  // nothing left after the end
    inflateEnd(&z);
    return data;
}

struct Case {
    const char* name;
    int level, strategy, blocks;
    std::size_t size;
};

const Case kCases[] = {
    {"stored", 0, Z_DEFAULT_STRATEGY, 1, 5000},
    {"stored, several", 0, Z_DEFAULT_STRATEGY, 3, 200000},  // stored blocks of 64 KiB at most
    {"fixed", 6, Z_FIXED, 1, 3000},
    {"fixed, several", 6, Z_FIXED, 4, 50000},
    {"dynamic", 6, Z_DEFAULT_STRATEGY, 1, 100000},
    {"dynamic, several", 9, Z_DEFAULT_STRATEGY, 5, 300000},
    {"runs only", 6, Z_RLE, 2, 70000},
    {"empty", 6, Z_DEFAULT_STRATEGY, 1, 0},
    {"one byte", 6, Z_DEFAULT_STRATEGY, 1, 1},
};

TEST(DeflateBlocks, FindsTheFinalBlockOfEveryKind) {
    for (const Case& c : kCases) {
        const Made made = zlib_stream(sample_data(c.size, 3), c.level, c.strategy, c.blocks);
        const FinalBlock found = find_final_block({made.stream.data(), made.size});
        const FinalBlock expected = zlib_final_block(made);
        EXPECT_EQ(found.header_bit, expected.header_bit) << c.name;
        EXPECT_EQ(found.end_bit, expected.end_bit) << c.name;
        EXPECT_EQ((found.end_bit + 7) / 8, made.size) << c.name;
    }
}

// A stream made continuable and another appended read back as the two data joined.
TEST(DeflateBlocks, AContinuableStreamIsFollowedByTheNext) {
    for (const Case& first : kCases) {
        for (const Case& second : {kCases[1], kCases[3], kCases[5], kCases[7]}) {
            const Bytes a = sample_data(first.size, 5), b = sample_data(second.size, 6);
            Made head = zlib_stream(a, first.level, first.strategy, first.blocks);
            const Made tail = zlib_stream(b, second.level, second.strategy, second.blocks);
            const std::size_t length = make_stream_continuable(head.stream.data(), head.size);
            Bytes joined(head.stream.begin(),
                         head.stream.begin() + static_cast<std::ptrdiff_t>(length));
            joined.insert(joined.end(), tail.stream.begin(),
                          tail.stream.begin() + static_cast<std::ptrdiff_t>(tail.size));
            Bytes both = a;
            both.insert(both.end(), b.begin(), b.end());
            EXPECT_EQ(inflate_raw(joined), both) << first.name << " then " << second.name;
        }
    }
}

// A stream cut short, or with a byte changed into an invalid code, is refused with an error,
// never read past its end.
TEST(DeflateBlocks, ADamagedStreamIsRefused) {
    const Made made = zlib_stream(sample_data(100000, 7), 6, Z_DEFAULT_STRATEGY, 2);
    for (const std::size_t cut : {std::size_t{0}, std::size_t{1}, made.size / 2, made.size - 1}) {
        Bytes shorter(made.stream.begin(), made.stream.begin() + static_cast<std::ptrdiff_t>(cut));
        shorter.resize(cut + 16, 0);
        EXPECT_THROW(find_final_block({shorter.data(), cut}), EncodeError) << cut;
    }
    Bytes reserved = {0x07, 0, 0, 0};  // BFINAL 1, block type 3
    reserved.resize(4 + 16, 0);
    EXPECT_THROW(find_final_block({reserved.data(), 4}), EncodeError);
    Bytes bad_stored = {0x01, 0x05, 0x00, 0x05, 0x00};  // LEN and NLEN that disagree
    bad_stored.resize(5 + 16, 0);
    EXPECT_THROW(find_final_block({bad_stored.data(), 5}), EncodeError);
    // A stream with bytes after its end is not the whole of what it was said to be.
    Bytes longer = made.stream;
    EXPECT_THROW(make_stream_continuable(longer.data(), made.size + 1), EncodeError);
}

}  // namespace
}  // namespace lumarix
