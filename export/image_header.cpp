/*
 * Recognises a file by its leading bytes and takes the declared width and height from its header
 * without decoding pixels. read_image_size lets signature_kind pick the parser, and a file with no
 * known signature is tried as TGA, which must pass looks_like_tga before its layout is used. The
 * endian readers do no bounds checks, so callers here compare the span's size with the furthest
 * byte they need before reading. count_jpeg_scans is a separate walk that goes on past the frame
 * header, through the compressed data.
 */
#include "export/image_header.hpp"

#include <cstring>

#include "export/tga_layout.hpp"
#include "export/tiff_directory.hpp"

namespace lumarix {

namespace {

using Bytes = std::span<const std::uint8_t>;

std::uint32_t be16(Bytes b, std::size_t at) {
    return (b[at] << 8) | b[at + 1];
}
// The top byte is widened before its shift: as a plain int, a byte of 128 or more moved up 24 bits
// would land in the sign bit.
std::uint32_t be32(Bytes b, std::size_t at) {
    return (static_cast<std::uint32_t>(b[at]) << 24) | (b[at + 1] << 16) | (b[at + 2] << 8) |
           b[at + 3];
}
std::uint32_t le16(Bytes b, std::size_t at) {
    return b[at] | (b[at + 1] << 8);
}
std::uint32_t le32(Bytes b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) |
           (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

// The size test comes first, so memcmp cannot read past a short or empty span. The length is
// passed in because the TIFF signatures contain a null byte.
bool starts_with(Bytes b, const char* magic, std::size_t n) {
    return b.size() >= n && std::memcmp(b.data(), magic, n) == 0;
}

std::optional<ImageSize> png_size(Bytes b) {
    // 24 bytes reach the end of the height. IHDR has to be the first chunk, so after the 8-byte
    // signature and a 4-byte length its type is at offset 12.
    if (b.size() < 24 || std::memcmp(b.data() + 12, "IHDR", 4) != 0) return std::nullopt;
    return ImageSize{be32(b, 16), be32(b, 20)};
}

std::optional<ImageSize> jpeg_size(Bytes b) {
    std::size_t at = 2;
    // Four bytes hold a marker and its length field, so both can be read below without further
    // checks.
    while (at + 4 <= b.size()) {
        if (b[at] != 0xff) return std::nullopt;
        const int marker = b[at + 1];
        if (marker == 0xff) {  // fill byte
            ++at;
            continue;
        }
        // These markers stand alone with no length field; reading one would take the next marker's
        // bytes for a length.
        if (marker == 0xd8 || marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7)) {
            at += 2;
            continue;
        }
        const std::size_t length = be16(b, at + 2);
        // Start-of-frame markers fill 0xc0 to 0xcf except for three codes in that range that have
        // other uses, 0xc4 being the Huffman tables.
        const bool frame =
            marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
        if (frame) {
            // After the marker and length comes one byte of sample precision, then the height at
            // +5 and the width at +7, so the last byte needed is at +8.
            if (at + 9 > b.size()) return std::nullopt;
            return ImageSize{be16(b, at + 7), be16(b, at + 5)};
        }
        // A scan or the end of the image before any frame header means no size can be found. A
        // length below 2 could not even cover its own field.
        if (marker == 0xda || marker == 0xd9 || length < 2) return std::nullopt;
        // The length counts its own two bytes but not the marker: a segment at 2 with length 16
        // puts the next marker at 20.
        at += 2 + length;
    }
    return std::nullopt;
}

std::optional<ImageSize> bmp_size(Bytes b) {
    if (b.size() < 26) return std::nullopt;
    const std::uint32_t info_size = le32(b, 14);
    // The 12-byte info header stores its sides as 16-bit values; the others are read as having
    // signed 32-bit sides.
    if (info_size == 12) return ImageSize{le16(b, 18), le16(b, 20)};
    const auto width = static_cast<std::int32_t>(le32(b, 18));
    const auto height = static_cast<std::int32_t>(le32(b, 22));
    // A negative height marks rows stored from the top down, so only the magnitude matters.
    // Widening before the negation lets -2147483648 become 2147483648, which 32 bits cannot hold.
    const std::int64_t w = width < 0 ? -static_cast<std::int64_t>(width) : width;
    const std::int64_t h = height < 0 ? -static_cast<std::int64_t>(height) : height;
    return ImageSize{w, h};
}

// The first directory's ImageWidth (256) and ImageLength (257), in classic or big TIFF.
std::optional<ImageSize> tiff_size(Bytes b) {
    const std::optional<TiffDirectory> dir = read_first_tiff_directory(b);
    if (!dir) return std::nullopt;
    const auto side = [&](std::uint16_t tag) -> std::int64_t {
        const TiffEntry* e = dir->find(tag);
        // Type 16 is the 64-bit integer that came with big TIFF, so it is refused in a classic
        // file.
        if (!e || (e->type == 16 && !dir->big)) return -1;
        const std::optional<std::uint64_t> v = dir->value(b, *e);
        // Clearing the top bit keeps the result non-negative, so a huge stored value cannot be
        // confused with the -1 that means no usable entry.
        return v ? static_cast<std::int64_t>(*v & INT64_MAX) : -1;
    };
    const ImageSize size{side(256), side(257)};
    if (size.width < 0 || size.height < 0) return std::nullopt;
    return size;
}

}  // namespace

int count_jpeg_scans(std::span<const std::uint8_t> b) {
    int scans = 0;
    std::size_t at = 2;
    while (at + 1 < b.size()) {
        // Damaged or cut-off data is not an error here: the walk ends and the scans found so far
        // are the answer.
        if (b[at] != 0xff) return scans;
        const int marker = b[at + 1];
        if (marker == 0xff) {  // fill byte
            ++at;
            continue;
        }
        if (marker == 0xd9) return scans;
        if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7)) {
            at += 2;
            continue;
        }
        if (at + 4 > b.size()) return scans;
        // This may step beyond the end of the data, which simply ends the loop. Even a length of 0
        // moves forward by 2, so the walk cannot stall.
        at += 2 + be16(b, at + 2);
        if (marker != 0xda) continue;
        ++scans;
        // Entropy-coded data runs to the next marker that is neither a stuffed zero nor a
        // restart marker.
        while (at + 1 < b.size() &&
               !(b[at] == 0xff && b[at + 1] != 0 && (b[at + 1] < 0xd0 || b[at + 1] > 0xd7))) {
            ++at;
        }
    }
    return scans;
}

std::optional<FileType> signature_kind(std::span<const std::uint8_t> bytes) {
    if (starts_with(bytes, "\x89PNG\r\n\x1a\n", 8)) return FileType::PNG;
    // The third byte is the 0xff that opens the marker after the start of image.
    if (starts_with(bytes, "\xff\xd8\xff", 3)) return FileType::JPEG;
    if (starts_with(bytes, "BM", 2)) return FileType::BMP;
    // The first two letters give the byte order, and the number that follows is 42 ('*') for
    // classic TIFF or 43 ('+') for big TIFF.
    if (starts_with(bytes, "II*\0", 4) || starts_with(bytes, "MM\0*", 4) ||
        starts_with(bytes, "II+\0", 4) || starts_with(bytes, "MM\0+", 4)) {
        return FileType::TIFF;
    }
    return std::nullopt;
}

std::optional<ImageSize> read_image_size(std::span<const std::uint8_t> bytes) {
    // signature_kind does not return TGA itself, so here that value stands for "no signature
    // found".
    switch (signature_kind(bytes).value_or(FileType::TGA)) {
        case FileType::PNG:
            return png_size(bytes);
        case FileType::JPEG:
            return jpeg_size(bytes);
        case FileType::BMP:
            return bmp_size(bytes);
        case FileType::TIFF:
            return tiff_size(bytes);
        case FileType::TGA:
            break;
    }
    if (looks_like_tga(bytes)) {
        const TgaLayout layout = check_tga(bytes).layout;
        if (layout.width > 0 && layout.height > 0) return ImageSize{layout.width, layout.height};
    }
    return std::nullopt;
}

}  // namespace lumarix
