#include "export/alpha_plane.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "export/decode_error.hpp"
#include "export/exif_orientation.hpp"
#include "export/image_header.hpp"
#include "export/opencv_codecs.hpp"
#include "export/opencv_messages.hpp"
#include "export/png_decoder.hpp"
#include "export/stb_codecs.hpp"
#include "export/tga_layout.hpp"
#include "export/tiff_alpha_plane.hpp"
#include "export/tiff_directory.hpp"
#include "parallel/thread_limits.hpp"

namespace lumarix {

namespace {

constexpr std::size_t kPngSignature = 8;
constexpr std::size_t kPngColourTypeAt = 25;

std::uint32_t big_endian_32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           std::uint32_t{p[3]};
}

// The data of the first chunk of `type` before the image data, or nullopt.
std::optional<std::span<const std::uint8_t>> png_chunk(std::span<const std::uint8_t> bytes,
                                                       std::string_view type) {
    std::size_t at = kPngSignature;
    while (at + 12 <= bytes.size()) {
        const std::uint32_t length = big_endian_32(bytes.data() + at);
        const std::string_view name(reinterpret_cast<const char*>(bytes.data() + at + 4), 4);
        if (length > bytes.size() - at - 12) return std::nullopt;
        if (name == type) return bytes.subspan(at + 8, length);
        if (name == "IDAT" || name == "IEND") return std::nullopt;
        at += 12 + static_cast<std::size_t>(length);
    }
    return std::nullopt;
}

// Bytes a pixel held while the alpha is read: every channel of 16 bits (OpenCV's R,G,B,A) and
// the plane, or stb_image's 8-bit pixels and the plane.
constexpr std::uint64_t kFullReadBytesPerPixel = 8 + 2;
constexpr std::uint64_t kStbReadBytesPerPixel = 4 + 1;

void check_memory(cv::Size size, std::uint64_t bytes_per_pixel, const DecodeLimits& limits) {
    const std::optional<std::uint64_t> free =
        limits.free_memory ? limits.free_memory : free_memory_now();
    const std::uint64_t needed = static_cast<std::uint64_t>(size.area()) * bytes_per_pixel;
    if (free && needed > *free) {
        throw ImageDecodeError("reading this image's alpha needs about " +
                               std::to_string(needed / (1024 * 1024) + 1) +
                               " MiB more, more memory than is free");
    }
}

}  // namespace

bool png_declares_alpha(std::span<const std::uint8_t> bytes) {
    if (bytes.size() <= kPngColourTypeAt) return false;
    const std::uint8_t colour_type = bytes[kPngColourTypeAt];
    return colour_type == 4 || colour_type == 6 || png_chunk(bytes, "tRNS").has_value();
}

namespace {

// ExtraSamples marks a sample as alpha, associated (1) or unassociated (2).
bool tiff_has_alpha_sample(std::span<const std::uint8_t> bytes) {
    constexpr std::uint16_t kExtraSamples = 338;
    const std::optional<TiffDirectory> directory = read_first_tiff_directory(bytes);
    if (!directory) return false;
    const TiffEntry* extra = directory->find(kExtraSamples);
    if (!extra) return false;
    for (std::uint64_t i = 0; i < extra->count && i < 8; ++i) {
        const std::optional<std::uint64_t> v = directory->value(bytes, *extra, i);
        if (v == 1 || v == 2) return true;
    }
    return false;
}

// OpenCV's reading of every channel at its stored depth; empty when it cannot read the bytes.
cv::Mat read_unchanged(std::span<const std::uint8_t> bytes) {
    silence_opencv_messages();
    try {
        return opencv_imdecode(bytes, cv::IMREAD_UNCHANGED);
    } catch (const cv::Exception&) {
        return {};
    }
}

// The last channel of OpenCV's B,G,R,A or grey-and-alpha pixels; empty for pixels without one.
cv::Mat last_channel(const cv::Mat& pixels) {
    if (pixels.channels() != 2 && pixels.channels() != 4) return {};
    cv::Mat alpha;
    cv::extractChannel(pixels, alpha, pixels.channels() - 1);
    return alpha;
}

AlphaPlane checked(cv::Mat alpha, cv::Size colour_size) {
    if (alpha.empty()) return nullptr;
    if (alpha.size() != colour_size) {
        throw ImageDecodeError("the image's alpha is not of the size of its colours");
    }
    if (alpha.depth() != CV_8U && alpha.depth() != CV_16U) {
        throw ImageDecodeError("the image's alpha is of an unsupported depth");
    }
    return std::make_shared<const cv::Mat>(std::move(alpha));
}

}  // namespace

AlphaPlane decode_alpha_plane(std::span<const std::uint8_t> bytes, cv::Size colour_size,
                              const DecodeLimits& limits) {
    const std::optional<FileType> kind = signature_kind(bytes);
    if (!kind) {
        if (!looks_like_tga(bytes) || !stb_holds_alpha(bytes)) return nullptr;
        check_memory(colour_size, kStbReadBytesPerPixel, limits);
        cv::Mat alpha = decode_stb_alpha(bytes);
        return checked(std::move(alpha), colour_size);
    }
    switch (*kind) {
        case FileType::PNG: {
            if (!png_declares_alpha(bytes)) return nullptr;
            check_memory(colour_size, kFullReadBytesPerPixel, limits);
            // The alpha of a grey-and-alpha or R,G,B,A file comes from our reader's rows, on
            // every processor; a tRNS chunk's, and a file our reader leaves, from OpenCV's.
            std::optional<cv::Mat> ours;
            const int workers = logical_processor_count();
            if (const std::optional<PngRows> rows = read_png_rows(bytes, workers)) {
                ours = png_rows_alpha(*rows, workers);
            }
            cv::Mat alpha = ours ? std::move(*ours) : last_channel(read_unchanged(bytes));
            if (alpha.empty()) throw ImageDecodeError("the PNG image's alpha cannot be read");
            // OpenCV's colour mode turns a PNG by its EXIF orientation; its unchanged mode does
            // not, so the alpha is turned here to stay under its colours.
            if (const auto exif = png_chunk(bytes, "eXIf")) {
                apply_exif_orientation(alpha, exif_orientation(*exif));
            }
            return checked(std::move(alpha), colour_size);
        }
        case FileType::TIFF: {
            if (!tiff_has_alpha_sample(bytes)) return nullptr;
            check_memory(colour_size, kFullReadBytesPerPixel, limits);
            cv::Mat alpha = read_tiff_alpha_sample(bytes);
            if (alpha.empty()) alpha = last_channel(read_unchanged(bytes));  // tiles, planes
            if (alpha.empty()) throw ImageDecodeError("the TIFF image's alpha cannot be read");
            return checked(std::move(alpha), colour_size);
        }
        case FileType::BMP:
        case FileType::TGA:
            if (!stb_holds_alpha(bytes)) return nullptr;
            check_memory(colour_size, kStbReadBytesPerPixel, limits);
            return checked(decode_stb_alpha(bytes), colour_size);
        case FileType::JPEG:
            return nullptr;
    }
    return nullptr;
}

cv::Mat alpha_at_depth(const cv::Mat& alpha, int bits) {
    const int depth = bits == 16 ? CV_16U : CV_8U;
    if (alpha.depth() == depth) return alpha;
    cv::Mat converted;
    alpha.convertTo(converted, depth, depth == CV_16U ? 257.0 : 1.0 / 257.0);
    return converted;
}

}  // namespace lumarix
