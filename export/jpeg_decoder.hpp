#pragma once
// Our JPEG reader, on libjpeg. A file must be whole and undamaged: a file cut short, or data
// that libjpeg finds corrupt (even where it could guess its way on), is refused with the reason.
// The samples of a whole file are those that OpenCV's imdecode gives in its colour mode, bit for
// bit: the same libjpeg with the same settings, its EXIF orientation applied, grey repeated,
// CMYK and YCCK turned to RGB as OpenCV turns them.

#include <cstdint>
#include <span>

#include "colour/rgb_image.hpp"
#include "export/file_progress.hpp"

namespace lumarix {

// Bands of at least this many pixels are worth a thread of their own.
inline constexpr std::int64_t kJpegPixelsPerBand = std::int64_t{1} << 20;

// The most bands by default: each band's decoder also passes over the coded data above it, so
// more would spend more processor time than they save.
inline constexpr int kJpegDefaultWorkers = 8;

// Decodes a JPEG file held in memory to R,G,B; throws ImageDecodeError when the file is damaged,
// of a kind not read, or of more than `max_pixels` pixels. A file of one scan is decoded in
// bands of rows of at least `pixels_per_band` pixels, on up to `workers` threads (0: the
// logical processors, at most kJpegDefaultWorkers), with the same samples and the same failure for
// any number. The rows are counted on `progress` when given, and the reading ends with
// ReadStopped once its stop is asked.
RgbImage decode_jpeg(std::span<const std::uint8_t> bytes, std::int64_t max_pixels, int workers = 0,
                     std::int64_t pixels_per_band = kJpegPixelsPerBand,
                     FileProgress* progress = nullptr);

}  // namespace lumarix
