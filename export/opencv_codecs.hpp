#pragma once
// OpenCV's image readers, for the files that our own readers leave to them (BMP, interlaced PNG
// and PNG with EXIF, the TIFF kinds that ours do not take). Their library is loaded the first
// time such a file is read instead of being linked: with the roughly 140 libraries it brings,
// loading it takes about 40 ms, which every start of lumarix-match and of the application paid.

#include <cstdint>
#include <span>

#include <opencv2/core.hpp>

namespace lumarix {

// cv::imdecode of `bytes` with `flags`: an empty result when OpenCV cannot read them, its
// cv::Exception when it refuses them. Throws ImageDecodeError when the library cannot be
// loaded. On any thread.
cv::Mat opencv_imdecode(std::span<const std::uint8_t> bytes, int flags);

}  // namespace lumarix
