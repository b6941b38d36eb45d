/*
 * Decodes a PNG from memory to 8-bit R,G,B through libpng, turning libpng's longjmp errors into
 * one C++ exception. read_png_with_libpng owns everything that must be released, and read_into
 * does the work that a jump may cut short. A single Source serves both callbacks: read_bytes
 * advances through it and keep_error leaves its message there for the exception text.
 */
#include "export/png_plain_reader.hpp"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "export/decode_error.hpp"

namespace lumarix {

namespace {

struct Source {
    std::span<const std::uint8_t> bytes;
    std::size_t at = 0;
    std::string error;
};

void read_bytes(png_structp png, png_bytep to, png_size_t count) {
    auto* source = static_cast<Source*>(png_get_io_ptr(png));
    // The position stays within the size, so the subtraction cannot wrap. png_error does not
    // return, so the copy below runs only when enough bytes are left.
    if (source->bytes.size() - source->at < count) png_error(png, "the file ends too soon");
    std::memcpy(to, source->bytes.data() + source->at, count);
    source->at += count;
}

// libpng requires that its error handler never return, hence the jump back to the setjmp in
// read_into. The first message is the one kept.
[[noreturn]] void keep_error(png_structp png, png_const_charp message) {
    auto* source = static_cast<Source*>(png_get_error_ptr(png));
    if (source->error.empty()) source->error = message;
    png_longjmp(png, 1);
}

void ignore_warning(png_structp, png_const_charp) {}

// The reading itself, apart so that nothing with a destructor lives in the frame that longjmp
// leaves. False when libpng gave up.
bool read_into(png_structp png, png_infop info, png_infop end, cv::Mat& rgb,
               std::vector<png_bytep>& rows) {
    // Returns 0 when first called and 1 when keep_error jumps back. The matrix and row list belong
    // to the caller, so they are still destroyed normally after a jump.
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    const int depth = png_get_bit_depth(png, info);
    const int colour = png_get_color_type(png, info);
    // These requests bring every colour type to three 8-bit samples, and must precede
    // png_read_update_info, which works out the resulting row size.
    if (depth == 16) png_set_strip_16(png);
    png_set_strip_alpha(png);
    if (colour == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if ((colour & PNG_COLOR_MASK_COLOR) == 0 && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if ((colour & PNG_COLOR_MASK_COLOR) == 0) png_set_gray_to_rgb(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // The rows of the matrix hold exactly three bytes a pixel; a wider row from libpng would be
    // written past them.
    if (png_get_rowbytes(png, info) != std::size_t{width} * 3)
        png_error(png, "unexpected row size");
    rgb.create(static_cast<int>(height), static_cast<int>(width), CV_8UC3);
    rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y) rows[y] = rgb.ptr(static_cast<int>(y));
    png_read_image(png, rows.data());
    // Reads on to the end of the file, so an error libpng raises after the pixels also fails the
    // whole read.
    png_read_end(png, end);
    return true;
}

}  // namespace

RgbImage read_png_with_libpng(std::span<const std::uint8_t> bytes) {
    Source source{bytes, 0, {}};
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, keep_error, ignore_warning);
    if (png == nullptr) throw ImageDecodeError("libpng could not start");
    png_infop info = png_create_info_struct(png);
    png_infop end = png_create_info_struct(png);
    cv::Mat rgb;
    std::vector<png_bytep> rows;
    bool read = false;
    // Allocating the matrix or the row list can throw, and libpng's structures have no destructor
    // to free them, so they are released here before the exception goes on.
    try {
        // If either info structure could not be made, read stays false and the exception below
        // carries no reason in brackets.
        if (info != nullptr && end != nullptr) {
            png_set_read_fn(png, &source, read_bytes);
            read = read_into(png, info, end, rgb, rows);
        }
    } catch (...) {
        png_destroy_read_struct(&png, &info, &end);
        throw;
    }
    png_destroy_read_struct(&png, &info, &end);
    if (!read) {
        throw ImageDecodeError("the PNG image is damaged or of an unreadable kind" +
                               (source.error.empty() ? std::string() : " (" + source.error + ")"));
    }
    return RgbImage::adopt(std::move(rgb));
}

}  // namespace lumarix
