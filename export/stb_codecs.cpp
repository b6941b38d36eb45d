/*
 * Writes TGA files and reads TGA and BMP data through the stb single-header libraries, whose code
 * is compiled into this unit. The encoders collect stb's output with append_bytes, and the
 * decoders hold stb's buffers in a unique_ptr until the pixels are copied into a cv::Mat. TGA
 * input goes through check_tga before stb decodes it, and the layout found there supplies the
 * column order that stb does not apply. Failures in encoding or decoding surface as EncodeError or
 * ImageDecodeError.
 */
#include "export/stb_codecs.hpp"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <opencv2/core.hpp>

#include "export/decode_error.hpp"
#include "export/image_encoding.hpp"
#include "export/tga_layout.hpp"

// Every buffer the decoder hands out starts zeroed, so that no path through it can ever expose
// memory it did not write.
#define STBI_MALLOC(size) std::calloc(1, size)
// stb_image wants its allocation macros defined all together or not at all, and before the
// include.
#define STBI_REALLOC(p, size) std::realloc(p, size)
#define STBI_FREE(p) std::free(p)
#define STBI_ONLY_TGA
#define STBI_ONLY_BMP
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_FAILURE_USERMSG
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#define STBIW_MALLOC(size) std::malloc(size)
#define STBIW_REALLOC(p, size) std::realloc(p, size)
#define STBIW_FREE(p) std::free(p)
#define STBI_WRITE_NO_STDIO
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace lumarix {

namespace {

// stb hands over the file in pieces, so each call appends to the vector passed as context.
void append_bytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(context);
    const auto* begin = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), begin, begin + size);
}

// Lets unique_ptr free stb's pixels on every way out, exceptions included.
struct StbFree {
    void operator()(stbi_uc* p) const { stbi_image_free(p); }
};

}  // namespace

std::vector<std::uint8_t> encode_tga(const RgbImage& image) {
    // stb's TGA writer takes no row stride and reads the rows as packed, so a matrix with gaps
    // between its rows is cloned into one block first.
    const cv::Mat pixels = image.mat().isContinuous() ? image.mat() : image.mat().clone();
    std::vector<std::uint8_t> bytes;
    if (!stbi_write_tga_to_func(append_bytes, &bytes, pixels.cols, pixels.rows, 3, pixels.data) ||
        bytes.empty()) {
        throw EncodeError("the TGA encoder failed");
    }
    return bytes;
}

std::vector<std::uint8_t> encode_tga_rgba(const cv::Mat& rgba) {
    if (rgba.type() != CV_8UC4) throw EncodeError("an 8-bit R,G,B,A image is needed for TGA");
    const cv::Mat pixels = rgba.isContinuous() ? rgba : rgba.clone();
    std::vector<std::uint8_t> bytes;
    if (!stbi_write_tga_to_func(append_bytes, &bytes, pixels.cols, pixels.rows, 4, pixels.data) ||
        bytes.empty()) {
        throw EncodeError("the TGA encoder failed");
    }
    return bytes;
}

bool stb_holds_alpha(std::span<const std::uint8_t> bytes) {
    // stb takes the length as an int, so a larger input is turned away before the cast.
    if (bytes.size() > static_cast<std::size_t>(INT32_MAX)) return false;
    int width = 0, height = 0, channels = 0;
    return stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height,
                                 &channels) == 1 &&
           (channels == 2 || channels == 4);
}

// Gives an empty matrix when the input is too large, is not recognised or has no alpha channel,
// and throws when a TGA fails its check or the pixels cannot be decoded.
cv::Mat decode_stb_alpha(std::span<const std::uint8_t> bytes) {
    if (bytes.size() > static_cast<std::size_t>(INT32_MAX)) return {};
    const bool tga = looks_like_tga(bytes);  // a BMP starts "BM", which no TGA header does
    TgaCheck check;
    if (tga) {
        check = check_tga(bytes);
        if (!check.ok()) throw ImageDecodeError(check.error);
    }
    int width = 0, height = 0, channels = 0;
    // Asks about the channels first, so an image without alpha is not decoded in full.
    if (!stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height,
                               &channels) ||
        (channels != 2 && channels != 4)) {
        return {};
    }
    // The final 0 keeps the file's own channel count, which the load writes to channels.
    std::unique_ptr<stbi_uc, StbFree> data(stbi_load_from_memory(
        bytes.data(), static_cast<int>(bytes.size()), &width, &height, &channels, 0));
    if (!data) {
        const char* reason = stbi_failure_reason();
        throw ImageDecodeError(std::string("the image's alpha cannot be read: ") +
                               (reason ? reason : "unknown reason"));
    }
    // The count is tested again because the load has just set it, and the indexing below relies on
    // alpha being the last channel.
    if (channels != 2 && channels != 4) return {};
    cv::Mat alpha(height, width, CV_8UC1);
    const stbi_uc* from = data.get();
    const std::size_t n = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // A newly created matrix has no gaps, so one index covers it all. With 4 channels, pixel 2
    // takes its alpha from byte 2 * 4 + 3 = 11.
    for (std::size_t i = 0; i < n; ++i) {
        alpha.data[i] =
            from[i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(channels - 1)];
    }
    // Mirrored as decode_tga mirrors the colours, so that alpha and pixels line up.
    if (tga && check.layout.right_to_left) {
        cv::Mat mirrored;
        cv::flip(alpha, mirrored, 1);
        return mirrored;
    }
    return alpha;
}

// Asks stb for three channels whatever the file holds, so an alpha channel is dropped here;
// decode_stb_alpha reads it separately.
RgbImage decode_tga(std::span<const std::uint8_t> bytes) {
    const TgaCheck check = check_tga(bytes);
    if (!check.ok()) throw ImageDecodeError(check.error);
    if (bytes.size() > static_cast<std::size_t>(INT32_MAX)) {
        throw ImageDecodeError("TGA file too large");
    }
    int width = 0;
    int height = 0;
    int channels = 0;
    std::unique_ptr<stbi_uc, StbFree> data(stbi_load_from_memory(
        bytes.data(), static_cast<int>(bytes.size()), &width, &height, &channels, 3));
    if (!data) {
        const char* reason = stbi_failure_reason();
        throw ImageDecodeError(std::string("TGA decoding failed: ") +
                               (reason ? reason : "not a TGA image"));
    }
    // The column order applied below comes from check_tga, so its reading of the header has to
    // agree with stb's.
    if (width != check.layout.width || height != check.layout.height) {
        throw ImageDecodeError("TGA decoding gave an image of the wrong size");
    }
    cv::Mat rgb(height, width, CV_8UC3);
    // The cast comes first so that the product is made in size_t: 30000 by 30000 pixels need
    // 2,700,000,000 bytes, more than an int holds.
    std::memcpy(rgb.data, data.get(), static_cast<std::size_t>(width) * height * 3);
    // The decoder honours the bottom or top origin but not a right-to-left column order.
    if (check.layout.right_to_left) {
        cv::Mat mirrored;
        cv::flip(rgb, mirrored, 1);
        return RgbImage::adopt(std::move(mirrored));
    }
    return RgbImage::adopt(std::move(rgb));
}

}  // namespace lumarix
