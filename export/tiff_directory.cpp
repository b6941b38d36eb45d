/*
 * Parses the first directory of a TIFF into entries that record where their values lie, without
 * reading the values themselves. Those are fetched or overwritten later through value() and
 * set_short(), which need the same file bytes again and do their own bounds checks. Offsets and
 * counts come from the file, so they are tested with inside() before use, and numbers go through
 * read_number in the file's byte order.
 */
#include "export/tiff_directory.hpp"

namespace lumarix {

namespace {

using Bytes = std::span<const std::uint8_t>;

// Bytes of one value of each TIFF field type; 0 for types this reader does not know.
std::uint64_t type_size(std::uint16_t type) {
    switch (type) {
        case 1:  // BYTE
        case 2:  // ASCII
        case 6:  // SBYTE
        case 7:  // UNDEFINED
            return 1;
        case 3:  // SHORT
        case 8:  // SSHORT
            return 2;
        case 4:   // LONG
        case 9:   // SLONG
        case 11:  // FLOAT
        case 13:  // IFD
            return 4;
        case 5:   // RATIONAL
        case 10:  // SRATIONAL
        case 12:  // DOUBLE
        case 16:  // LONG8
        case 17:  // SLONG8
        case 18:  // IFD8
            return 8;
        default:
            return 0;
    }
}

// Reads an unsigned number of `size` bytes at `at`, which must lie inside `b`.
std::uint64_t read_number(Bytes b, std::uint64_t at, int size, bool little) {
    // Takes the most significant byte first: little-endian 2A 00 is read as 00, then 2A, giving
    // 42.
    std::uint64_t v = 0;
    for (int i = 0; i < size; ++i) {
        const std::uint64_t byte = b[at + (little ? size - 1 - i : i)];
        v = (v << 8) | byte;
    }
    return v;
}

bool inside(Bytes b, std::uint64_t at, std::uint64_t size) {
    // Subtracting instead of adding `at + size` keeps a huge offset from wrapping round to a small
    // one.
    return at <= b.size() && b.size() - at >= size;
}

}  // namespace

const TiffEntry* TiffDirectory::find(std::uint16_t tag) const {
    // The first entry wins when a tag is repeated. The pointer is into `entries`, so it lasts only
    // as long as that vector is unchanged.
    for (const TiffEntry& e : entries) {
        if (e.tag == tag) return &e;
    }
    return nullptr;
}

std::optional<std::uint64_t> TiffDirectory::value(Bytes bytes, const TiffEntry& entry,
                                                  std::uint64_t index) const {
    const std::uint64_t size = type_size(entry.type);
    if ((entry.type != 3 && entry.type != 4 && entry.type != 16) || index >= entry.count) {
        return std::nullopt;
    }
    const std::uint64_t at = entry.values_at + index * size;
    // The first test catches a sum that wrapped past 64 bits, the second an offset beyond the
    // file.
    if (at < entry.values_at || !inside(bytes, at, size)) return std::nullopt;
    return read_number(bytes, at, static_cast<int>(size), little_endian);
}

bool TiffDirectory::set_short(std::span<std::uint8_t> bytes, const TiffEntry& entry,
                              std::uint64_t index, std::uint16_t value) const {
    if (entry.type != 3 || index >= entry.count) return false;
    const std::uint64_t at = entry.values_at + index * 2;
    if (at < entry.values_at || !inside(bytes, at, 2)) return false;
    const auto high = static_cast<std::uint8_t>(value >> 8);
    const auto low = static_cast<std::uint8_t>(value & 0xff);
    bytes[at] = little_endian ? low : high;
    bytes[at + 1] = little_endian ? high : low;
    return true;
}

std::optional<TiffDirectory> read_first_tiff_directory(Bytes b) {
    // 16 bytes cover the longest header read below, the big TIFF offset in bytes 8 to 15.
    if (b.size() < 16 || !((b[0] == 'I' && b[1] == 'I') || (b[0] == 'M' && b[1] == 'M'))) {
        return std::nullopt;
    }
    TiffDirectory dir;
    const bool little = dir.little_endian = b[0] == 'I';
    const auto u = [&](std::uint64_t at, int size) { return read_number(b, at, size, little); };
    const std::uint64_t version = u(2, 2);
    if (version != 42 && version != 43) return std::nullopt;
    const bool big = dir.big = version == 43;
    const std::uint64_t ifd = big ? u(8, 8) : u(4, 4);
    const int count_size = big ? 8 : 2;
    // Classic entries are tag 2, type 2, count 4 and value field 4 bytes; big TIFF widens the last
    // two to 8 each.
    const std::uint64_t entry_size = big ? 20 : 12;
    const std::uint64_t inline_room = big ? 8 : 4;
    if (!inside(b, ifd, count_size)) return std::nullopt;
    const std::uint64_t entries = u(ifd, count_size);
    for (std::uint64_t i = 0; i < entries && i < 4096; ++i) {
        const std::uint64_t at = ifd + count_size + i * entry_size;
        // A directory cut off by the end of the file keeps the entries read so far.
        if (!inside(b, at, entry_size)) break;
        TiffEntry e;
        e.tag = static_cast<std::uint16_t>(u(at, 2));
        e.type = static_cast<std::uint16_t>(u(at + 2, 2));
        e.count = big ? u(at + 4, 8) : u(at + 4, 4);
        const std::uint64_t field = at + (big ? 12 : 8);
        const std::uint64_t size = type_size(e.type);
        // Dividing avoids an overflow in count times size, and the zero test guards the division
        // for unknown types. In a classic file two SHORTs fit (2 <= 4 / 2) and stay in the entry,
        // while three make the field an offset.
        const bool fits = size != 0 && e.count <= inline_room / size;
        e.values_at = fits ? field : u(field, static_cast<int>(inline_room));
        dir.entries.push_back(e);
    }
    return dir;
}

}  // namespace lumarix
