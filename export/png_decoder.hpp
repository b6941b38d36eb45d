#pragma once
// Our PNG reader for the common kinds of file, on several threads.
//
// It reads non-interlaced files without an EXIF block, giving exactly the samples of OpenCV's
// reading in its default colour mode: grey repeated in three channels, palette indices looked up,
// alpha dropped, grey of fewer than 8 bits scaled up by repeating its bits, 16-bit samples cut to
// their high byte. Anything else (an interlaced or damaged file, an EXIF orientation) is left
// to the caller's other reader, which reports why it refuses a file.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include <opencv2/core/mat.hpp>

#include "colour/deep_image.hpp"
#include "colour/rgb_image.hpp"
#include "export/file_progress.hpp"
#include "export/png_layout.hpp"

namespace lumarix {

// The rows of samples as stored, filters undone: row y is row(y), row_bytes() long, 16-bit
// samples most significant byte first. Holds what a reader of full precision would start from.
class PngRows {
  public:
    PngRows(PngLayout layout, std::unique_ptr<std::uint8_t[]> unfiltered)
        : layout_(std::move(layout)), data_(std::move(unfiltered)) {}
    const PngLayout& layout() const { return layout_; }
    const std::uint8_t* row(std::uint32_t y) const {
        return data_.get() + std::uint64_t{y} * (layout_.row_bytes() + 1) + 1;
    }

  private:
    PngLayout layout_;
    std::unique_ptr<std::uint8_t[]> data_;  // each row after its filter type byte
};

// The rows of the file, or nullopt when this reader leaves it to another (see above).
// With `progress`, the inflating and the unfiltering are counted there as two parts.
std::optional<PngRows> read_png_rows(std::span<const std::uint8_t> bytes, int workers,
                                     FileProgress* progress = nullptr);

// The 8-bit R,G,B image of the rows, on up to `workers` threads; nullopt when a palette index
// is past the palette's end.
std::optional<RgbImage> png_rows_to_rgb(const PngRows& rows, int workers);

// The files of 8-bit R,G,B samples (colour type 2, not interlaced, without EXIF) decoded with
// the rows handed on in order as they are final, for a caller that takes its statistics of the
// image meanwhile: rows_final(rows, n) is called on one thread, n rising, each time rows [0, n)
// of `rows` (the image being decoded, height x width CV_8UC3) will no longer change, the last
// time with n = height. The samples are those of decode_png. The filtered data is inflated into
// the image's own memory and the filters undone in place, so that the file and the image are
// all that is held; `file` may be changed (the pages of what has been read given back to the
// system, reading as zeros afterwards). nullopt for a file
// of another kind (`file` then unchanged), and for a damaged one: then rows_final may have been
// called already (the check value is at the stream's end) and `file` may have changed, and the
// rows handed on mean nothing.
using RowsFinal = std::function<void(const cv::Mat& rows, int final_rows)>;
std::optional<RgbImage> decode_png_rgb8_in_order(std::vector<std::uint8_t>& file, int workers,
                                                 const RowsFinal& rows_final);

// Both steps. With `progress`, the rows are counted there as they are unfiltered (or the two
// steps of read_png_rows); the samples are the same with or without it.
std::optional<RgbImage> decode_png(std::span<const std::uint8_t> bytes, int workers,
                                   FileProgress* progress = nullptr);

// The 16-bit R,G,B image of rows of 16-bit samples, at full precision: grey repeated, alpha
// dropped; nullopt for rows of fewer bits a sample.
std::optional<DeepImage> png_rows_to_deep(const PngRows& rows, int workers);

// Both steps for a file of 16-bit samples; nullopt for any other, and as read_png_rows.
std::optional<DeepImage> decode_deep_png(std::span<const std::uint8_t> bytes, int workers,
                                         FileProgress* progress = nullptr);

// The alpha samples of rows of grey and alpha or of R,G,B,A (colour types 4 and 6), as stored:
// CV_8UC1, or CV_16UC1 in the machine's order; on up to `workers` threads. nullopt for rows of
// any other colour type (whose alpha, if any, is a tRNS chunk's).
std::optional<cv::Mat> png_rows_alpha(const PngRows& rows, int workers);

}  // namespace lumarix
