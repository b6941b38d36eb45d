/*
 * Walks the chunks of a PNG held in memory and records where its pixel data lies, without
 * inflating any of it. read_png_layout checks a chunk's bounds and CRC before it looks at the
 * contents, takes the first chunk through read_header, then gathers palette entries and views of
 * the IDAT bodies. The flags header and data_ended carry the order rules from one chunk to the
 * next. The views point into the caller's bytes, which must outlive the layout.
 */
#include "export/png_layout.hpp"

#include <libdeflate.h>

#include <cstring>

namespace lumarix {

namespace {

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
constexpr std::uint32_t kMaxChunkLength = 0x7fffffff;

// Widens each byte before its shift, so that a first byte of 0x80 or more cannot reach the sign
// bit of an int. Needs four readable bytes; 00 00 01 2C gives 300.
std::uint32_t big_endian_32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           std::uint32_t{p[3]};
}

bool is_type(const std::uint8_t* type, const char* name) {
    return std::memcmp(type, name, 4) == 0;
}

bool valid_depth(int colour_type, int depth) {
    switch (colour_type) {
        case 0:
            return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
        case 3:
            return depth == 1 || depth == 2 || depth == 4 || depth == 8;
        case 2:
        case 4:
        case 6:
            return depth == 8 || depth == 16;
        default:
            return false;
    }
}

// Fills the layout before the checks are done, so after false its fields may be half set and the
// caller must drop it.
bool read_header(std::span<const std::uint8_t> body, PngLayout& layout) {
    if (body.size() != 13) return false;
    layout.width = big_endian_32(body.data());
    layout.height = big_endian_32(body.data() + 4);
    layout.bit_depth = body[8];
    layout.colour_type = body[9];
    // Compression and filter method 0 are the only ones defined; interlace 0 or 1.
    if (body[10] != 0 || body[11] != 0 || body[12] > 1) return false;
    layout.interlaced = body[12] == 1;
    return layout.width > 0 && layout.height > 0 && layout.width <= kMaxChunkLength &&
           layout.height <= kMaxChunkLength && valid_depth(layout.colour_type, layout.bit_depth);
}

}  // namespace

int PngLayout::channels() const {
    switch (colour_type) {
        case 2:
            return 3;
        case 4:
            return 2;
        case 6:
            return 4;
        default:
            return 1;
    }
}

std::uint64_t PngLayout::row_bytes() const {
    // Rounds up to whole bytes: a palette row of 5 pixels at depth 2 has 10 bits, and (10 + 7) / 8
    // gives 2.
    return (std::uint64_t{width} * static_cast<std::uint64_t>(channels() * bit_depth) + 7) / 8;
}

std::uint64_t PngLayout::pixel_bytes() const {
    const int bits = channels() * bit_depth;
    return bits < 8 ? 1 : static_cast<std::uint64_t>(bits / 8);
}

std::optional<PngLayout> read_png_layout(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 8 || std::memcmp(bytes.data(), kSignature, 8) != 0) return std::nullopt;
    PngLayout layout;
    std::size_t at = 8;
    bool header = false, data_ended = false, end = false;
    while (!end) {
        // The position never passes the end, so this subtraction cannot wrap. Twelve bytes are a
        // chunk's length, type and CRC; a file that stops after some chunk other than IEND has 0
        // left and fails here.
        if (bytes.size() - at < 12) return std::nullopt;
        const std::uint32_t length = big_endian_32(bytes.data() + at);
        if (length > kMaxChunkLength || bytes.size() - at - 12 < length) return std::nullopt;
        const std::uint8_t* type = bytes.data() + at + 4;
        const std::span<const std::uint8_t> body = bytes.subspan(at + 8, length);
        const std::uint32_t crc = big_endian_32(bytes.data() + at + 8 + length);
        // The CRC covers the type and the data but not the length.
        if (libdeflate_crc32(0, type, 4 + std::size_t{length}) != crc) return std::nullopt;
        at += 12 + std::size_t{length};

        const bool critical = (type[0] & 0x20) == 0;
        if (!header) {
            if (!is_type(type, "IHDR") || !read_header(body, layout)) return std::nullopt;
            header = true;
        } else if (is_type(type, "IDAT")) {
            if (data_ended) return std::nullopt;
            layout.data.push_back(body);
        } else {
            // The first other chunk after the data closes the run, and an IDAT after that is
            // refused.
            if (!layout.data.empty()) data_ended = true;
            if (is_type(type, "IEND")) {
                end = true;
            } else if (is_type(type, "PLTE")) {
                // One palette only, before the data, of 1 to 256 whole entries, and never for the
                // two grey colour types. A length of 6 gives 2 entries.
                if (!layout.data.empty() || !layout.palette.empty() || length == 0 ||
                    length % 3 != 0 || length / 3 > 256 || layout.colour_type == 0 ||
                    layout.colour_type == 4) {
                    return std::nullopt;
                }
                for (std::uint32_t i = 0; i < length; i += 3) {
                    layout.palette.push_back({body[i], body[i + 1], body[i + 2]});
                }
            } else if (is_type(type, "eXIf")) {
                layout.has_exif = true;
            } else if (critical || is_type(type, "IHDR")) {
                return std::nullopt;
            }
        }
    }
    if (layout.data.empty()) return std::nullopt;
    if (layout.colour_type == 3 && layout.palette.empty()) return std::nullopt;
    return layout;
}

}  // namespace lumarix
