/*
 * Turns an 8-bit or 16-bit RGB image into the bytes of a file in memory, with the encoder chosen
 * by file type. Both encoding functions check the image and its size before dispatching, and
 * report failure by throwing. A profile travels as chunks for PNG and as ICC bytes for TIFF.
 */
#include "export/image_encoding.hpp"

#include <cmath>
#include <string>

#include <opencv2/core.hpp>

#include "colour/icc_profiles.hpp"
#include "export/bmp_encoder.hpp"
#include "export/encode_limits.hpp"
#include "export/jpeg_encoder.hpp"
#include "export/pixel_rows.hpp"
#include "export/png_encoder.hpp"
#include "export/stb_codecs.hpp"
#include "export/tiff_encoder.hpp"

namespace lumarix {

namespace {

std::vector<PngChunk> png_chunks(EmbeddedProfile profile) {
    return profile ? png_profile_chunks(*profile) : std::vector<PngChunk>{};
}

std::span<const std::uint8_t> icc_of(EmbeddedProfile profile) {
    // An empty span stands for no profile; the span views the ICC bytes without owning them.
    return profile ? working_profile_icc(*profile) : std::span<const std::uint8_t>{};
}

}  // namespace

int jpeg_quality(double quality) {
    // Negated so that NaN, which fails both comparisons, is refused too. The upper bound is 101,
    // exclusive: 100.9 passes and becomes 100, while 9.9 is refused.
    if (!(quality >= kMinJpegQuality && quality < kMaxJpegQuality + 1)) {
        throw std::invalid_argument("JPEG quality must be from 10 to 100");
    }
    return static_cast<int>(std::trunc(quality));
}

std::vector<std::uint8_t> encode_8bit(const RgbImage& image, FileType type, double quality,
                                      int workers, EmbeddedProfile profile,
                                      FileProgress* progress) {
    if (image.empty()) throw EncodeError("there is no image to encode");
    check_encodable_size(type, 8, image.cols(), image.rows());
    switch (type) {
        case FileType::JPEG: {
            // Quality is checked for JPEG alone; the other types ignore it, even out of range.
            std::vector<std::uint8_t> jpeg =
                encode_jpeg(image.mat(), jpeg_quality(quality), progress);
            // The profile is added to the finished JPEG, after the encoder has returned.
            return profile ? with_jpeg_icc(jpeg, working_profile_icc(*profile)) : jpeg;
        }
        case FileType::PNG:
            return encode_png(rows_of(image.mat()), workers, png_chunks(profile), progress);
        case FileType::TIFF:
            return encode_tiff(rows_of(image.mat()), workers, icc_of(profile), progress);
        case FileType::TGA:
            return encode_tga(image);
        case FileType::BMP:
            return encode_bmp(image.mat());
    }
    // Reached only by a value that matches no case above.
    throw EncodeError("unknown image type");
}

std::vector<std::uint8_t> encode_16bit(const cv::Mat& rgb16, FileType type, int workers,
                                       EmbeddedProfile profile, FileProgress* progress) {
    // The matrix type fixes depth and channel count but not channel order, so the caller must
    // supply R,G,B.
    if (rgb16.type() != CV_16UC3) throw EncodeError("a 16-bit RGB image is needed");
    check_encodable_size(type, 16, rgb16.cols, rgb16.rows);
    switch (type) {
        case FileType::PNG:
            return encode_png(rows_of(rgb16), workers, png_chunks(profile), progress);
        case FileType::TIFF:
            return encode_tiff(rows_of(rgb16), workers, icc_of(profile), progress);
        default:
            throw EncodeError(std::string(type_name(type)) + " cannot hold 16 bits per channel");
    }
}

}  // namespace lumarix
