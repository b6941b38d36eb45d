/*
 * Merges an image's colours with its alpha into four-channel pixels, encodes them in memory as
 * PNG, TIFF or TGA, and only then writes the file. Both write functions first hand images without
 * a usable alpha to their plain counterparts. The 8-bit source goes through encode_with_alpha,
 * with a second try at 8 bits for PNG; the 16-bit source is merged directly and has no second try.
 * On the alpha paths a requested stop is checked between encoding and writing, so it leaves the
 * path untouched.
 */
#include "export/alpha_encoding.hpp"

#include <exception>
#include <ostream>
#include <string>

#include <opencv2/core.hpp>

#include "colour/deep_image.hpp"
#include "colour/icc_profiles.hpp"
#include "export/bit_depth.hpp"
#include "export/encode_limits.hpp"
#include "export/image_encoding.hpp"
#include "export/image_writing.hpp"
#include "export/pixel_rows.hpp"
#include "export/png_encoder.hpp"
#include "export/stb_codecs.hpp"
#include "export/tiff_encoder.hpp"
#include "output/safe_file_write.hpp"

namespace lumarix {

namespace {

// R,G,B,A pixels of the colours (at 8 or 16 bits) and the alpha brought to their depth.
cv::Mat with_alpha(const cv::Mat& rgb, const cv::Mat& alpha) {
    // cv::merge needs planes of one size and depth: the size is checked here, the depth is matched
    // below.
    if (alpha.size() != rgb.size() || alpha.channels() != 1 ||
        (alpha.depth() != CV_8U && alpha.depth() != CV_16U)) {
        throw EncodeError("the alpha plane is not one of the image's size");
    }
    // The colours settle the depth: beside 16-bit colours an 8-bit alpha of 128 becomes 128 * 257
    // = 32896, and beside 8-bit ones 32896 becomes 128.
    const cv::Mat plane = alpha_at_depth(alpha, rgb.depth() == CV_16U ? 16 : 8);
    cv::Mat rgba;
    const cv::Mat parts[] = {rgb, plane};
    cv::merge(parts, 2, rgba);
    return rgba;
}

std::string fallback_line(const std::string& reason) {
    const std::size_t at = kPngFallbackLine.find("{}");
    // The + 2 steps over the two characters of the placeholder that the reason replaces.
    return std::string(kPngFallbackLine.substr(0, at)) + reason +
           std::string(kPngFallbackLine.substr(at + 2));
}

}  // namespace

bool format_holds_alpha(FileType type) {
    return type == FileType::PNG || type == FileType::TIFF || type == FileType::TGA;
}

std::vector<std::uint8_t> encode_with_alpha(const RgbImage& image, const cv::Mat& alpha,
                                            FileType type, int bits, int workers,
                                            EmbeddedProfile profile, FileProgress* progress) {
    if (image.empty()) throw EncodeError("there is no image to encode");
    if (!format_holds_alpha(type)) {
        throw EncodeError(std::string(type_name(type)) + " cannot hold an alpha channel");
    }
    if (bits == 16 && type == FileType::TGA) throw EncodeError("TGA cannot hold 16 bits");
    // Checked before with_alpha allocates the merged pixels, so an oversized image fails early.
    check_encodable_size(type, bits, image.cols(), image.rows());
    const cv::Mat rgba = with_alpha(bits == 16 ? to_16bit(image) : image.mat(), alpha);
    switch (type) {
        case FileType::PNG:
            return encode_png(rows_of(rgba), workers,
                              profile ? png_profile_chunks(*profile) : std::vector<PngChunk>{},
                              progress);
        case FileType::TIFF:
            return encode_tiff(
                rows_of(rgba), workers,
                profile ? working_profile_icc(*profile) : std::span<const std::uint8_t>{},
                progress);
        default:
            // Only TGA gets here, as format_holds_alpha turned the rest away; a type added there
            // needs a case of its own here.
            return encode_tga_rgba(rgba);
    }
}

void write_image_with_alpha(const RgbImage& image, const AlphaPlane& alpha,
                            const std::filesystem::path& path, const FormatRecord& record,
                            bool want_16bit, double quality, std::ostream& console, int workers,
                            EmbeddedProfile profile, const std::stop_token& stop,
                            FileProgress* progress) {
    if (!alpha || !format_holds_alpha(record.type)) {
        write_image(image, path, record, want_16bit, quality, console, workers, profile, stop,
                    progress);
        return;
    }
    int bits = want_16bit && record.supports_16bit ? 16 : 8;
    std::vector<std::uint8_t> bytes;
    // Only PNG has a second try; a 16-bit TIFF that fails throws from the later call.
    if (bits == 16 && record.type == FileType::PNG) {
        // Refused before the 16-bit attempt, so that a size no depth can take gives no fallback.
        check_encodable_size(record.type, 16, image.cols(), image.rows());
        try {
            bytes = encode_with_alpha(image, *alpha, record.type, 16, workers, profile, progress);
        } catch (const WriteStopped&) {
            // A stop must not reach the handler below, which would answer it with an 8-bit encode.
            throw;
        } catch (const std::exception& e) {
            console << fallback_line(e.what()) << std::endl;
            bits = 8;
        }
    }
    // Still empty when no 16-bit PNG was tried, or when the try threw before assigning; bits is 8
    // after such a failure.
    if (bytes.empty()) {
        bytes = encode_with_alpha(image, *alpha, record.type, bits, workers, profile, progress);
    }
    if (stop.stop_requested()) throw WriteStopped();
    write_file_safely(path, bytes);
}

void write_16bit_image_with_alpha(const cv::Mat& rgb16, const AlphaPlane& alpha,
                                  const std::filesystem::path& path, const FormatRecord& record,
                                  double quality, std::ostream& console, int workers,
                                  EmbeddedProfile profile, const std::stop_token& stop,
                                  FileProgress* progress) {
    if (!alpha || !format_holds_alpha(record.type) || !record.supports_16bit) {
        if (alpha && format_holds_alpha(record.type)) {
            // TGA: both at 8 bits, the colours rounded from the 16-bit result.
            cv::Mat shared = rgb16;
            // shared is a second header on the caller's pixels, made because rgb16 is const and
            // cannot itself be moved into adopt. want_16bit is false, as the colours are already
            // rounded.
            write_image_with_alpha(rounded_to_8bit(DeepImage::adopt(std::move(shared))), alpha,
                                   path, record, false, quality, console, workers, profile, stop,
                                   progress);
            return;
        }
        write_16bit_image(rgb16, path, record, quality, console, workers, profile, stop, progress);
        return;
    }
    // with_alpha would treat any other depth as 8 bits and scale the alpha to match.
    if (rgb16.type() != CV_16UC3) throw std::invalid_argument("a 16-bit RGB image is needed");
    check_encodable_size(record.type, 16, rgb16.cols, rgb16.rows);
    const cv::Mat rgba = with_alpha(rgb16, *alpha);
    // Anything but PNG goes to the TIFF encoder, so the test above has to turn TGA away through
    // supports_16bit.
    std::vector<std::uint8_t> bytes =
        record.type == FileType::PNG
            ? encode_png(rows_of(rgba), workers,
                         profile ? png_profile_chunks(*profile) : std::vector<PngChunk>{}, progress)
            : encode_tiff(rows_of(rgba), workers,
                          profile ? working_profile_icc(*profile) : std::span<const std::uint8_t>{},
                          progress);
    if (stop.stop_requested()) throw WriteStopped();
    write_file_safely(path, bytes);
}

}  // namespace lumarix
