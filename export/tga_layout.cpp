/*
 * Decides from the header whether bytes can be a TGA file, and then whether the pixel data is all
 * there. check_tga relies on looks_like_tga for the header's presence and a known pairing of map
 * type and image type. It then moves `offset` past the header, id and palette, and either compares
 * the remaining size with the pixel count or walks the run-length packets. The first problem found
 * ends the check with an error text, and the layout may then be only partly filled.
 */
#include "export/tga_layout.hpp"

namespace lumarix {

namespace {

constexpr std::size_t kHeaderSize = 18;

// Low byte first: 0x80 0x02 gives 640. The caller makes sure that `at + 1` lies inside `b`.
int le16(std::span<const std::uint8_t> b, std::size_t at) {
    return b[at] | (b[at + 1] << 8);
}

// Bytes of one stored sample for the given bit count, or 0 when the decoder does not take it.
int entry_bytes(int bits) {
    switch (bits) {
        case 8:
            return 1;
        case 15:
        case 16:
            return 2;
        case 24:
            return 3;
        case 32:
            return 4;
        default:
            return 0;
    }
}

}  // namespace

bool looks_like_tga(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kHeaderSize) return false;
    const int map_type = bytes[1];
    const int image_type = bytes[2];
    // Types 9, 10 and 11 are the run-length forms of 1 (palette), 2 (colour) and 3 (grey).
    if (map_type == 1) return image_type == 1 || image_type == 9;
    if (map_type != 0) return false;
    return image_type == 2 || image_type == 3 || image_type == 10 || image_type == 11;
}

TgaCheck check_tga(std::span<const std::uint8_t> bytes) {
    TgaCheck check;
    if (!looks_like_tga(bytes)) {
        check.error = "not a TGA file";
        return check;
    }
    const int id_length = bytes[0];
    const bool mapped = bytes[1] == 1;
    const int image_type = bytes[2];
    const int map_first = le16(bytes, 3);
    const int map_length = le16(bytes, 5);
    const int map_bits = bytes[7];
    const int bits = bytes[16];
    const int descriptor = bytes[17];

    TgaLayout& layout = check.layout;
    layout.width = le16(bytes, 12);
    layout.height = le16(bytes, 14);
    layout.right_to_left = (descriptor & 0x10) != 0;
    layout.run_length = image_type >= 9;
    layout.colour_mapped = mapped;
    if (layout.width == 0 || layout.height == 0) {
        check.error = "TGA image without pixels";
        return check;
    }

    // Where the decoder reads: header, image id, then (colour-mapped only) the palette, which
    // the decoder finds after skipping `map_first` bytes.
    std::uint64_t offset = kHeaderSize + static_cast<std::uint64_t>(id_length);
    int pixel_bytes = 0;
    if (mapped) {
        const int palette_entry = entry_bytes(map_bits);
        if (palette_entry == 0 || map_length == 0 || (bits != 8 && bits != 16)) {
            check.error = "TGA colour map of an unsupported kind";
            return check;
        }
        // For example, 256 entries of 24 bits with no id and `map_first` 0 put the pixels at 18 +
        // 768 = 786.
        offset += static_cast<std::uint64_t>(map_first) +
                  static_cast<std::uint64_t>(map_length) * palette_entry;
        // For a palette image `bits` is the width of an index, not of a colour.
        pixel_bytes = bits / 8;
    } else {
        const bool grey = image_type == 3 || image_type == 11;
        pixel_bytes = entry_bytes(bits);
        if (pixel_bytes == 0 || (grey && bits != 8 && bits != 16)) {
            check.error = "TGA pixels of an unsupported depth";
            return check;
        }
    }
    // Must come before the subtractions below: they are unsigned and would wrap if `offset` were
    // past the end.
    if (offset > bytes.size()) {
        check.error = "TGA file ends inside its header or colour map";
        return check;
    }

    // Widened before multiplying, since 65535 x 65535 does not fit in an int.
    const std::uint64_t pixels = static_cast<std::uint64_t>(layout.width) * layout.height;
    if (!layout.run_length) {
        if (bytes.size() - offset < pixels * pixel_bytes) {
            check.error = "TGA file ends before its last pixel";
        }
        return check;
    }
    // Run-length data: walk the packets the way the decoder will read them.
    std::uint64_t decoded = 0;
    // Each packet consumes at least one byte, so the file's size bounds the walk however large the
    // declared image is.
    while (decoded < pixels) {
        if (offset >= bytes.size()) {
            check.error = "TGA file ends before its last pixel";
            return check;
        }
        const int packet = bytes[offset++];
        const std::uint64_t count = 1 + static_cast<std::uint64_t>(packet & 0x7f);
        // Header 0x83 means one stored pixel repeated 4 times, 0x03 means 4 stored pixels. A
        // literal packet that runs past the last pixel needs only the pixels still missing.
        const std::uint64_t stored = (packet & 0x80) ? 1 : std::min(count, pixels - decoded);
        if (bytes.size() - offset < stored * pixel_bytes) {
            check.error = "TGA file ends before its last pixel";
            return check;
        }
        offset += stored * pixel_bytes;
        decoded += count;
    }
    return check;
}

}  // namespace lumarix
