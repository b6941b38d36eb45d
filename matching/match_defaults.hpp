#pragma once
// The defaults that the desktop application and lumarix-match share, so that a
// run nobody has tuned gives the same image from either.

namespace lumarix {

inline constexpr double kDefaultGrainStrength = 0.0;
inline constexpr double kDefaultStructureStrength = 2.0;
// The working size of the interactive preview: pixels on the target's longer side.
inline constexpr int kInteractivePreviewSize = 900;

}  // namespace lumarix
