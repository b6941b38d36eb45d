#pragma once
// What lumarix-match does with the alpha of its inputs: the warning when the output format
// drops it, and the plane that goes with a result of another size than the target.

#include <string>

#include "colour/rgb_image.hpp"
#include "export/alpha_plane.hpp"
#include "export/formats.hpp"

namespace lumarix::cli {

// The warning line for standard error when the target at `path` has `alpha` and files of `type`
// cannot hold it; empty otherwise.
std::string alpha_dropped_line(const std::string& path, const AlphaPlane& alpha, FileType type);

// `alpha` for a result of `result`'s size: itself when the sizes agree (a full run), otherwise
// reduced by pixel area as the preview reduces the colours. Null stays null.
AlphaPlane alpha_for_result(const AlphaPlane& alpha, const RgbImage& result);

}  // namespace lumarix::cli
