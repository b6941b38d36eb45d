#pragma once
// Reads the entries of a TIFF file's first image directory, classic or big TIFF, either byte
// order. Nothing beyond the directory is checked.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace lumarix {

struct TiffEntry {
    std::uint16_t tag = 0;
    std::uint16_t type = 0;  // 3 SHORT, 4 LONG, 16 LONG8, ...
    std::uint64_t count = 0;
    // Where the values start in the file: inside the entry when they fit there, otherwise at the
    // offset the entry holds (which may lie past the end of a damaged file).
    std::uint64_t values_at = 0;
};

struct TiffDirectory {
    bool little_endian = true;
    bool big = false;  // big TIFF: 64-bit counts and offsets
    std::vector<TiffEntry> entries;

    // The entry of `tag`, or null.
    const TiffEntry* find(std::uint16_t tag) const;
    // Value `index` of an entry of type SHORT, LONG or LONG8; nullopt for another type or a
    // value outside `bytes`.
    std::optional<std::uint64_t> value(std::span<const std::uint8_t> bytes, const TiffEntry& entry,
                                       std::uint64_t index = 0) const;
    // Overwrites value `index` of a SHORT entry; false when it lies outside `bytes`.
    bool set_short(std::span<std::uint8_t> bytes, const TiffEntry& entry, std::uint64_t index,
                   std::uint16_t value) const;
};

// The first directory of a TIFF file (at most 4096 of its entries, those that lie inside the
// file), or nullopt when the bytes are no TIFF or the directory lies outside them.
std::optional<TiffDirectory> read_first_tiff_directory(std::span<const std::uint8_t> bytes);

}  // namespace lumarix
