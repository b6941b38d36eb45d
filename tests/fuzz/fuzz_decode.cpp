// Fuzz target: the whole decoder (our JPEG reader, OpenCV's other formats and TGA), the alpha
// plane read beside the colours, and the reading of the colour profile the file carries into a
// working profile, at 8 bits and at the file's own precision. A decode may fail with
// ImageDecodeError; any other exception, a crash or a sanitizer report is a finding. A JPEG that
// decodes is decoded again in bands of a few rows on three threads (from its restart intervals
// when it has them), which must give the same samples. An 8-bit R,G,B PNG that the reader handing
// rows on in order reads (the streamed run's) must be read to the same samples by the usual one.
#include <cstddef>
#include <cstdint>
#include <span>

#include "export/alpha_decoding.hpp"
#include "export/image_decoding.hpp"
#include "export/jpeg_decoder.hpp"
#include "export/png_decoder.hpp"

namespace {

// Far smaller than the real limits, so that the fuzzer spends its time on parsing rather than on
// allocating huge images and converting them, pixel by pixel, through the profiles they carry:
// a few bytes of PNG can declare a plane of millions of pixels.
const lumarix::DecodeLimits kLimits{std::int64_t{1} << 18, std::uint64_t{256} << 20};

void check_jpeg_bands(const std::uint8_t* data, std::size_t size) {
    if (size < 3 || data[0] != 0xff || data[1] != 0xd8 || data[2] != 0xff) return;
    lumarix::RgbImage whole;
    try {
        whole = lumarix::decode_image_bytes({data, size}, kLimits, 1);
    } catch (const lumarix::ImageDecodeError&) {
        return;
    }
    try {
        const lumarix::RgbImage bands =
            lumarix::decode_jpeg({data, size}, kLimits.max_pixels, 3, 1);
        if (!(bands == whole)) __builtin_trap();
    } catch (const lumarix::ImageDecodeError&) {
        __builtin_trap();  // read whole, it must be read in bands too
    }
}

void check_png_in_order(const std::uint8_t* data, std::size_t size, int workers) {
    if (size < 8 || data[0] != 0x89 || data[1] != 'P') return;
    std::vector<std::uint8_t> file(data, data + size);
    std::optional<lumarix::DecodedImage> ordered;
    int handed_on = 0;
    try {
        ordered = lumarix::decode_png_in_order_in_profile(file, lumarix::Profile::sRGB, kLimits,
                                                          workers, [&](const cv::Mat& rows, int n) {
                                                              if (n <= handed_on || n > rows.rows)
                                                                  __builtin_trap();
                                                              handed_on = n;
                                                          });
    } catch (const lumarix::ImageDecodeError&) {
        return;
    }
    if (!ordered) return;
    if (handed_on != ordered->image.rows()) __builtin_trap();
    const std::optional<lumarix::RgbImage> plain = lumarix::decode_png({data, size}, workers);
    if (!plain || !(*plain == ordered->image)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        // The working profile taken from the last byte, so that conversions into each are tried.
        const auto working = static_cast<lumarix::Profile>(size == 0 ? 0 : data[size - 1] % 3);
        // One to six workers, from the last byte but one, so that the readers' threaded paths
        // (TIFF strips and tiles, PNG data in one pass and in parts) are reached too.
        const int workers = 1 + (size < 2 ? 0 : data[size - 2] % 6);
        const lumarix::DecodedWithAlpha read =
            lumarix::decode_bytes_in_profile_with_alpha({data, size}, working, kLimits, workers);
        const lumarix::RgbImage& image = read.image;
        if (image.empty() || image.pixel_count() > kLimits.max_pixels) __builtin_trap();
        // An alpha plane lies under the colours, one sample a pixel.
        if (read.alpha && (read.alpha->cols != image.cols() || read.alpha->rows != image.rows() ||
                           read.alpha->channels() != 1)) {
            __builtin_trap();
        }
        // A profile is either used (taken as one, or converted) or ignored with its reason.
        const lumarix::InputColour& c = read.colour;
        if (!c.ignored.empty() && (c.converted || c.same_as)) __builtin_trap();
    } catch (const lumarix::ImageDecodeError&) {
    }
    try {
        // At full precision too, held to the same cap.
        const auto working = static_cast<lumarix::Profile>(size == 0 ? 0 : data[size - 1] % 3);
        const lumarix::DecodedSamples read =
            lumarix::decode_samples_bytes_in_profile({data, size}, working, kLimits, 2);
        if (read.image.empty()) __builtin_trap();
        if (read.image.is_deep() &&
            static_cast<long long>(read.image.rows()) * read.image.cols() > kLimits.max_pixels) {
            __builtin_trap();
        }
    } catch (const lumarix::ImageDecodeError&) {
    }
    check_jpeg_bands(data, size);
    check_png_in_order(data, size, 1 + (size < 2 ? 0 : data[size - 2] % 6));
    return 0;
}
