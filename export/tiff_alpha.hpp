#pragma once
// TIFF alpha channels marked as unassociated.
//
// OpenCV's colour mode reads a TIFF through libtiff's RGBA interface, which multiplies colours
// by an alpha channel marked unassociated (ExtraSamples value 2), so such a file would load
// darker than the same pixels in any other format. Marked associated (value 1), the same
// interface passes the colours through as stored, and the alpha is then dropped as usual.

#include <cstdint>
#include <span>

namespace lumarix {

// True when the first directory of the TIFF file `bytes` marks an extra sample as unassociated
// alpha.
bool has_unassociated_alpha(std::span<const std::uint8_t> bytes);

// Marks every unassociated alpha of the first directory as associated, in place; returns how
// many marks were changed.
int mark_alpha_as_associated(std::span<std::uint8_t> bytes);

}  // namespace lumarix
