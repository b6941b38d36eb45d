/*
 * Fills one buffer, sized up front, through a single cursor that passes over the headers and then
 * advances a padded row at a time.
 */
#include "export/bmp_encoder.hpp"

#include <cstddef>

namespace lumarix {

namespace {

// Low byte first on any machine; `at` is a reference, so it ends just past what was written.
void put16(std::uint8_t*& at, std::uint32_t v) {
    *at++ = static_cast<std::uint8_t>(v);
    *at++ = static_cast<std::uint8_t>(v >> 8);
}
void put32(std::uint8_t*& at, std::uint32_t v) {
    put16(at, v & 0xffff);
    put16(at, v >> 16);
}

}  // namespace

std::vector<std::uint8_t> encode_bmp(const cv::Mat& rgb) {
    constexpr std::uint32_t kFileHeader = 14, kInfoHeader = 40;
    const auto width = static_cast<std::size_t>(rgb.cols);
    const auto height = static_cast<std::size_t>(rgb.rows);
    // Rounds up to a multiple of 4: width 5 gives 15 + 3 = 18, masked to 16.
    const std::size_t step = (width * 3 + 3) & ~std::size_t{3};
    const std::size_t size = kFileHeader + kInfoHeader + step * height;
    std::vector<std::uint8_t> bytes(size, 0);
    std::uint8_t* at = bytes.data();
    *at++ = 'B';
    *at++ = 'M';
    put32(at, static_cast<std::uint32_t>(size));
    put32(at, 0);
    put32(at, kFileHeader + kInfoHeader);  // where the pixels begin
    put32(at, kInfoHeader);
    put32(at, static_cast<std::uint32_t>(width));
    put32(at, static_cast<std::uint32_t>(height));
    put16(at, 1);                              // planes
    put16(at, 24);                             // bits a pixel
    // These 24 bytes complete the 40-byte header, leaving `at` at the first row.
    for (int i = 0; i < 6; ++i) put32(at, 0);  // uncompressed; no size, resolution or palette
    // Compares before decrementing, so the unsigned `y` still reaches row 0 and a height of 0
    // writes nothing.
    for (std::size_t y = height; y-- > 0;) {
        const std::uint8_t* from = rgb.ptr(static_cast<int>(y));
        std::uint8_t* to = at;
        for (std::size_t x = 0; x < width; ++x, from += 3, to += 3) {
            to[0] = from[2];
            to[1] = from[1];
            to[2] = from[0];
        }
        at += step;  // the padding stays 0
    }
    return bytes;
}

}  // namespace lumarix
