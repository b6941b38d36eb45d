/*
 * Finds, and optionally rewrites, unassociated-alpha marks in the ExtraSamples entry of a TIFF
 * held in memory. Both functions parse the directory afresh and go through the entry's values with
 * the same limit; no directory or no such entry means no marks.
 */
#include "export/tiff_alpha.hpp"

#include <optional>

#include "export/tiff_directory.hpp"

namespace lumarix {

namespace {

constexpr std::uint16_t kExtraSamples = 338;
constexpr std::uint64_t kAssociatedAlpha = 1;
constexpr std::uint64_t kUnassociatedAlpha = 2;
// A file has a handful of extra samples at most; a damaged count is not walked to its end.
constexpr std::uint64_t kMostExtraSamples = 64;

}  // namespace

bool has_unassociated_alpha(std::span<const std::uint8_t> bytes) {
    const std::optional<TiffDirectory> dir = read_first_tiff_directory(bytes);
    const TiffEntry* extra = dir ? dir->find(kExtraSamples) : nullptr;
    if (!extra) return false;
    for (std::uint64_t i = 0; i < extra->count && i < kMostExtraSamples; ++i) {
        // A value that cannot be read comes back as nullopt, which compares unequal to the mark.
        if (dir->value(bytes, *extra, i) == kUnassociatedAlpha) return true;
    }
    return false;
}

int mark_alpha_as_associated(std::span<std::uint8_t> bytes) {
    const std::optional<TiffDirectory> dir = read_first_tiff_directory(bytes);
    const TiffEntry* extra = dir ? dir->find(kExtraSamples) : nullptr;
    if (!extra) return 0;
    int changed = 0;
    for (std::uint64_t i = 0; i < extra->count && i < kMostExtraSamples; ++i) {
        // Counted only when set_short really wrote, which it does for SHORT entries alone.
        if (dir->value(bytes, *extra, i) == kUnassociatedAlpha &&
            dir->set_short(bytes, *extra, i, kAssociatedAlpha)) {
            ++changed;
        }
    }
    return changed;
}

}  // namespace lumarix
