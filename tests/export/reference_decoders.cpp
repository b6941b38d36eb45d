/*
 * Decodes images through libpng, libtiff and ImageMagick, and takes PNG files apart chunk by
 * chunk, to give tests results independent of the encoders. The decoders return 8 or 16 bit
 * matrices whose samples stay in R,G,B order, so a comparison with OpenCV's usual B,G,R needs a
 * swap. decode_with_libtiff relies on tiff_fields for the shape, and inflate_png_data on
 * png_chunks for verified data. Failures they detect are thrown as std::runtime_error, while a
 * machine without ImageMagick's convert yields nullopt.
 */
#include "tests/export/reference_decoders.hpp"

#include <png.h>
#include <tiffio.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace lumarix::test {

namespace {

// The read position in a buffer that it does not own. Errors go to a separate string, which is
// libpng's error pointer here.
struct PngSource {
    std::span<const std::uint8_t> bytes;
    std::size_t at = 0;
};

void read_png_bytes(png_structp png, png_bytep to, size_t size) {
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (source->bytes.size() - source->at < size) png_error(png, "the file ends early");
    std::memcpy(to, source->bytes.data() + source->at, size);
    source->at += size;
}

void keep_png_error(png_structp png, png_const_charp message) {
    auto* reason = static_cast<std::string*>(png_get_error_ptr(png));
    *reason = message;
    png_longjmp(png, 1);
}

// Without a handler of its own, libpng would print warnings to stderr.
void ignore_png_warning(png_structp, png_const_charp) {}

// Reads the image into `image`; false with `reason` set when libpng gives up. Kept free of
// objects with destructors, since libpng leaves it by longjmp.
bool read_png(PngSource* source, cv::Mat* image, std::string* reason) {
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, reason, keep_png_error, ignore_png_warning);
    png_infop info = png_create_info_struct(png);
    // Reached again after any png_error, including the one raised below for the pixel format. The
    // image may be partly filled by then; decode_with_libpng throws instead of returning it.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, source, read_png_bytes);
    png_read_info(png, info);
    const int depth = png_get_bit_depth(png, info);
    // No conversions are requested, so palette, grey or alpha rows would not fit the three-channel
    // matrix.
    if (png_get_color_type(png, info) != PNG_COLOR_TYPE_RGB || (depth != 8 && depth != 16)) {
        png_error(png, "not an R,G,B image of 8 or 16 bits");
    }
    // PNG stores the high byte first: 0x1234 arrives as 12 34 and is swapped to 34 12 for a
    // little-endian machine. It must be set before the first row is read.
    if (depth == 16) png_set_swap(png);  // the machine's byte order
    image->create(static_cast<int>(png_get_image_height(png, info)),
                  static_cast<int>(png_get_image_width(png, info)),
                  depth == 16 ? CV_16UC3 : CV_8UC3);
    for (int y = 0; y < image->rows; ++y) png_read_row(png, image->ptr<png_byte>(y), nullptr);
    // Reads on to IEND, so a file cut off after its last row still fails.
    png_read_end(png, info);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

// The bytes 00 00 01 02 give 258. Each high byte is widened first, because shifting a promoted int
// by 24 could reach its sign bit. The caller ensures that four bytes remain.
std::uint32_t big_endian_at(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at]) << 24 |
           static_cast<std::uint32_t>(bytes[at + 1]) << 16 |
           static_cast<std::uint32_t>(bytes[at + 2]) << 8 | bytes[at + 3];
}

struct TiffClose {
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};

std::unique_ptr<TIFF, TiffClose> open_tiff(const std::filesystem::path& path) {
    std::unique_ptr<TIFF, TiffClose> tiff(TIFFOpen(path.c_str(), "r"));
    if (!tiff) throw std::runtime_error("libtiff cannot open " + path.string());
    return tiff;
}

// T must be exactly the type libtiff stores for the tag, such as 16 bits for samples and 32 for
// width. The call is variadic, so the compiler cannot catch a mismatch, and a T that is too small
// would be written past its end.
template <class T>
T field(TIFF* tiff, ttag_t tag) {
    T value{};
    if (TIFFGetField(tiff, tag, &value) != 1) {
        throw std::runtime_error("the TIFF has no field " + std::to_string(tag));
    }
    return value;
}

}  // namespace

cv::Mat decode_with_libpng(std::span<const std::uint8_t> png) {
    PngSource source{png};
    cv::Mat image;
    std::string reason;
    if (!read_png(&source, &image, &reason)) throw std::runtime_error("libpng: " + reason);
    return image;
}

TiffFields tiff_fields(const std::filesystem::path& path) {
    const auto tiff = open_tiff(path);
    TiffFields f;
    f.width = field<std::uint32_t>(tiff.get(), TIFFTAG_IMAGEWIDTH);
    f.height = field<std::uint32_t>(tiff.get(), TIFFTAG_IMAGELENGTH);
    f.rows_per_strip = field<std::uint32_t>(tiff.get(), TIFFTAG_ROWSPERSTRIP);
    // libtiff computes this from height and rows per strip, rounding up: 61 rows at 16 per strip
    // make 4.
    f.strips = TIFFNumberOfStrips(tiff.get());
    f.bits = field<std::uint16_t>(tiff.get(), TIFFTAG_BITSPERSAMPLE);
    f.samples = field<std::uint16_t>(tiff.get(), TIFFTAG_SAMPLESPERPIXEL);
    f.compression = field<std::uint16_t>(tiff.get(), TIFFTAG_COMPRESSION);
    // libtiff knows this field only for codecs that use a predictor, such as LZW and Deflate, so
    // an uncompressed file throws here, and in decode_with_libtiff too.
    f.predictor = field<std::uint16_t>(tiff.get(), TIFFTAG_PREDICTOR);
    f.photometric = field<std::uint16_t>(tiff.get(), TIFFTAG_PHOTOMETRIC);
    f.planar = field<std::uint16_t>(tiff.get(), TIFFTAG_PLANARCONFIG);
    return f;
}

cv::Mat decode_with_libtiff(const std::filesystem::path& path) {
    const TiffFields f = tiff_fields(path);
    if (f.samples != 3 || (f.bits != 8 && f.bits != 16)) {
        throw std::runtime_error("not an R,G,B TIFF of 8 or 16 bits");
    }
    const auto tiff = open_tiff(path);
    cv::Mat image(static_cast<int>(f.height), static_cast<int>(f.width),
                  f.bits == 16 ? CV_16UC3 : CV_8UC3);
    // Rows are read in ascending order, which lets a compressed strip be decoded in one pass.
    for (int y = 0; y < image.rows; ++y) {
        if (TIFFReadScanline(tiff.get(), image.ptr(y), static_cast<std::uint32_t>(y)) != 1) {
            throw std::runtime_error("libtiff cannot read row " + std::to_string(y));
        }
    }
    return image;
}

std::optional<cv::Mat> decode_with_imagemagick(const std::filesystem::path& path, int bits) {
    // The shell returns 0 only when it finds `convert`, so a caller can skip the comparison
    // elsewhere.
    if (std::system("command -v convert >/dev/null 2>&1") != 0) return std::nullopt;
    const std::string size_command = "identify -format '%w %h' '" + path.string() + "'";
    int width = 0, height = 0;
    {
        // Raw output from convert has no header, so the size has to be known before the matrix is
        // made.
        std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(size_command.c_str(), "r"), ::pclose);
        if (!pipe || std::fscanf(pipe.get(), "%d %d", &width, &height) != 2) {
            throw std::runtime_error("identify cannot read " + path.string());
        }
    }
    cv::Mat image(height, width, bits == 16 ? CV_16UC3 : CV_8UC3);
    const std::string command =
        "convert '" + path.string() + "' -depth " + std::to_string(bits) + " -endian LSB rgb:-";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    // A newly made matrix has no gaps between rows, so one read fills it: 97 by 61 at 16 bits is
    // 97 * 61 * 6 = 35502 bytes. Shorter output throws.
    const std::size_t bytes = image.total() * image.elemSize();
    if (!pipe || std::fread(image.data, 1, bytes, pipe.get()) != bytes) {
        throw std::runtime_error("convert cannot read " + path.string());
    }
    return image;
}

// Returns the chunks in file order, with type and data copied out of `png`. A missing signature, a
// truncated chunk or a wrong CRC throws.
std::vector<PngChunk> png_chunks(std::span<const std::uint8_t> png) {
    constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (png.size() < 8 || std::memcmp(png.data(), kSignature, 8) != 0) {
        throw std::runtime_error("no PNG signature");
    }
    std::vector<PngChunk> chunks;
    for (std::size_t at = 8; at < png.size();) {
        // A chunk takes 12 bytes besides its data: length, type and CRC of 4 each. The loop runs
        // to the end of the buffer, not to IEND, so trailing bytes must form valid chunks as well.
        if (png.size() - at < 12) throw std::runtime_error("a chunk is cut short");
        const std::uint32_t length = big_endian_at(png, at);
        // Comparing with what remains avoids a sum that could wrap: with 40 bytes left, 28 can be
        // data, so a length of 29 throws.
        if (png.size() - at - 12 < length) throw std::runtime_error("a chunk is cut short");
        const std::uint8_t* type = png.data() + at + 4;
        // The CRC covers type and data but not the length field.
        const std::uint32_t crc = static_cast<std::uint32_t>(crc32(0, type, 4 + length));
        if (crc != big_endian_at(png, at + 8 + length)) {
            throw std::runtime_error("a chunk's CRC is wrong");
        }
        chunks.push_back({std::string(type, type + 4), {type + 4, type + 4 + length}});
        at += 12 + length;
    }
    return chunks;
}

std::vector<std::uint8_t> inflate_png_data(std::span<const std::uint8_t> png,
                                           std::size_t expected) {
    // The IDAT chunks hold one zlib stream that may be split at any byte, so they are joined
    // before inflating. The result still has each row's filter byte: 2 rows of 4 R,G,B pixels at 8
    // bits give 2 * (1 + 12) = 26.
    std::vector<std::uint8_t> stream;
    for (const PngChunk& chunk : png_chunks(png)) {
        if (chunk.type == "IDAT") stream.insert(stream.end(), chunk.data.begin(), chunk.data.end());
    }
    // The spare byte exposes a stream that is too long: with 26 expected, 27 bytes fit and fail
    // the size check below, while more make uncompress itself fail.
    std::vector<std::uint8_t> data(expected + 1);
    uLongf size = data.size();
    const int result = uncompress(data.data(), &size, stream.data(), stream.size());
    if (result != Z_OK)
        throw std::runtime_error("zlib refuses the image data: " + std::to_string(result));
    if (size != expected)
        throw std::runtime_error("the image data has " + std::to_string(size) + " bytes");
    data.resize(size);
    return data;
}

}  // namespace lumarix::test
