/*
 * Checks that the alpha mark of a TIFF does not change the colours that are loaded, and that
 * rewriting the mark touches nothing else. rgba_tiff assembles a complete small file by hand, so
 * the tests choose the mark, the depth and the byte order freely. One test decodes such files and
 * compares the colours with kPixels; the other runs has_unassociated_alpha and
 * mark_alpha_as_associated on the raw bytes and compares whole files.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include <opencv2/imgcodecs.hpp>

#include "export/image_decoding.hpp"
#include "export/tiff_alpha.hpp"

namespace lumarix {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The colours and alphas of a 3 x 2 test image, R, G, B, A.
constexpr std::uint8_t kPixels[6][4] = {{200, 100, 50, 128},  {10, 250, 90, 0},
                                        {255, 255, 255, 255}, {0, 0, 0, 64},
                                        {77, 144, 211, 200},  {128, 64, 32, 1}};

// An uncompressed 3 x 2 RGBA TIFF of kPixels at `bits` per sample (16-bit values are v * 257),
// in either byte order, whose ExtraSamples entry holds `extra`.
Bytes rgba_tiff(int extra, int bits, bool big_endian) {
    Bytes b;
    // Writes the low `size` bytes of v in the file's byte order. 42 in two bytes is 0, 42 when
    // big-endian and 42, 0 otherwise.
    const auto put = [&](std::uint32_t v, int size) {
        for (int i = 0; i < size; ++i) {
            const int shift = 8 * (big_endian ? size - 1 - i : i);
            b.push_back(static_cast<std::uint8_t>(v >> shift));
        }
    };
    const std::uint32_t data_at = 8;
    const std::uint32_t data_size = 6 * 4 * (bits / 8);
    // The pixels start right after the 8-byte header, followed by four 2-byte bit counts and then
    // the directory. At 8 bits these begin at 8, 32 and 40; at 16 bits at 8, 56 and 64.
    const std::uint32_t bits_at = data_at + data_size;
    b = big_endian ? Bytes{'M', 'M', 0, 42} : Bytes{'I', 'I', 42, 0};
    put(bits_at + 8, 4);  // the directory follows the pixels and the bit counts
    for (const auto& pixel : kPixels) {
        // Multiplying by 257 repeats the byte: 200 becomes 0xc8c8, whose high byte is again 200.
        for (const std::uint8_t v : pixel) put(bits == 8 ? v : v * 257u, bits / 8);
    }
    for (int c = 0; c < 4; ++c) put(static_cast<std::uint32_t>(bits), 2);
    struct Entry {
        std::uint32_t tag, type, count, value;
    };
    // TIFF wants entries in ascending tag order. Entry 258 has four SHORTs, 8 bytes that do not
    // fit the 4-byte value field, so it holds their offset instead.
    const Entry entries[] = {
        {256, 3, 1, 3},
        {257, 3, 1, 2},
        {258, 3, 4, bits_at},
        {259, 3, 1, 1},
        {262, 3, 1, 2},
        {273, 4, 1, data_at},
        {277, 3, 1, 4},
        {278, 3, 1, 2},
        {279, 4, 1, data_size},
        {284, 3, 1, 1},
        {338, 3, 1, static_cast<std::uint32_t>(extra)},
    };
    put(std::size(entries), 2);
    for (const Entry& e : entries) {
        put(e.tag, 2);
        put(e.type, 2);
        put(e.count, 4);
        // In a big-endian file a 3 must be stored as 0, 3, 0, 0; written as a 4-byte number it
        // would be read as 0. In little-endian files both ways give the same bytes.
        if (e.type == 3 && e.count == 1) {  // a SHORT sits at the start of the value field
            put(e.value, 2);
            put(0, 2);
        } else {
            put(e.value, 4);
        }
    }
    // A next-directory offset of 0 ends the list.
    put(0, 4);
    return b;
}

TEST(TiffAlpha, ColoursLoadAsStoredWhateverTheAlphaMark) {
    struct Case {
        int extra, bits;
        bool big_endian;
    };
    const Case cases[] = {
        {2, 8, false}, {2, 8, true},  {2, 16, false}, {2, 16, true},  // unassociated
        {1, 8, false}, {1, 16, true},                                 // associated
        {0, 8, false}, {0, 16, true},                                 // unspecified
    };
    for (const Case& c : cases) {
        const RgbImage decoded = decode_image_bytes(rgba_tiff(c.extra, c.bits, c.big_endian));
        ASSERT_EQ(decoded.cols(), 3);
        ASSERT_EQ(decoded.rows(), 2);
        // Alpha must not be multiplied in or divided out. Pixel 1 has alpha 0 and must still give
        // 10, 250, 90, and pixel 0 must keep its 200 where multiplying by 128 / 255 would give
        // about 100.
        for (int i = 0; i < 6; ++i) {
            const std::uint8_t* p = decoded.row(i / 3) + (i % 3) * 3;
            for (int k = 0; k < 3; ++k) {
                EXPECT_EQ(p[k], kPixels[i][k])
                    << "extra " << c.extra << ", " << c.bits << " bits, big-endian " << c.big_endian
                    << ", pixel " << i << " channel " << k;
            }
        }
    }
}

TEST(TiffAlpha, OnlyUnassociatedMarksAreChanged) {
    for (const bool big_endian : {false, true}) {
        Bytes unassociated = rgba_tiff(2, 8, big_endian);
        EXPECT_TRUE(has_unassociated_alpha(unassociated));
        EXPECT_EQ(mark_alpha_as_associated(unassociated), 1);
        // Comparing with a file built with mark 1 shows that the call edits the buffer in place
        // and leaves every other byte alone.
        EXPECT_EQ(unassociated, rgba_tiff(1, 8, big_endian));
        EXPECT_FALSE(has_unassociated_alpha(unassociated));
        for (const int extra : {0, 1}) {
            Bytes other = rgba_tiff(extra, 8, big_endian);
            EXPECT_FALSE(has_unassociated_alpha(other));
            EXPECT_EQ(mark_alpha_as_associated(other), 0);
            EXPECT_EQ(other, rgba_tiff(extra, 8, big_endian));
        }
    }
    // Too short for a TIFF header and without a byte-order mark, so there is nothing to change and
    // the result is 0.
    Bytes not_tiff = {'h', 'e', 'l', 'l', 'o'};
    EXPECT_EQ(mark_alpha_as_associated(not_tiff), 0);
}

}  // namespace
}  // namespace lumarix
