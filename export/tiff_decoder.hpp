#pragma once
// Our TIFF reader for the common kinds of file, its strips or tiles decoded on several threads.
//
// It reads the first directory of files of 8 or 16 bits an unsigned sample, samples of a pixel
// together, R,G,B (with at most one extra sample) or black-is-zero grey (with at most one), rows
// from the top left, in any compression libtiff decodes but JPEG's. The samples are those of
// OpenCV's reading in its default colour mode, which goes through libtiff's RGBA interface:
// grey repeated, the extra sample dropped, colours as stored (an unassociated alpha is not
// multiplied in, see export/tiff_alpha.hpp), 16-bit samples rounded to the nearest 8-bit value.
// Any other file is left to the caller's other reader.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "colour/deep_image.hpp"
#include "colour/rgb_image.hpp"
#include "export/file_progress.hpp"

namespace lumarix {

// The image of the first directory, or nullopt when this reader leaves the file to another.
// With `progress`, its strips or tiles are counted there as each is decoded.
std::optional<RgbImage> decode_tiff(std::span<const std::uint8_t> bytes, int workers,
                                    FileProgress* progress = nullptr);

// The same kinds of file of 16-bit samples, and of 32-bit floating-point ones, at full
// precision: grey repeated, the extra sample dropped, colours as stored. Nullopt for a file of
// 8-bit samples and for any this reader leaves to another.
std::optional<DeepImage> decode_deep_tiff(std::span<const std::uint8_t> bytes, int workers,
                                          FileProgress* progress = nullptr);

// True when the first directory's samples are 16-bit unsigned or 32-bit floating-point numbers.
bool tiff_is_deep(std::span<const std::uint8_t> bytes);

// The number of directories (pages) of the file, 0 when libtiff cannot open it.
int count_tiff_pages(std::span<const std::uint8_t> bytes);

// True when the first directory's samples are floating-point or complex numbers.
bool tiff_samples_not_read(std::span<const std::uint8_t> bytes);

// Why libtiff's reading of the first directory cannot be had, when the file is of a kind no
// reader here takes (floating-point or signed samples, an unknown compression, and the like);
// nullopt when it is of a kind that is read, or cannot be opened at all.
std::optional<std::string> unsupported_tiff_kind(std::span<const std::uint8_t> bytes);

}  // namespace lumarix
