/*
 * Lets libpng, libjpeg and libtiff parse a file's header and copies out the profile each one
 * finds. PNG and JPEG come from memory and work in two layers: an inner function makes the C calls
 * and catches the library's failure with setjmp, and the exported function around it owns the
 * strings and vectors and turns a false result into std::runtime_error. TIFF is opened by path and
 * needs no jump, as libtiff reports failure through return values.
 */
#include "tests/export/profile_readers.hpp"

// jpeglib.h needs the definitions of stdio.h first.
#include <cstdio>

#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace lumarix::test {

namespace {

// Serves libpng both as its read pointer and as its error pointer, so the read callback and the
// two message callbacks share it. It only views the bytes, which must outlive the read.
struct PngReading {
    std::span<const std::uint8_t> bytes;
    std::size_t at = 0;
    std::string error, warnings;
};

void read_png_bytes(png_structp png, png_bytep to, size_t size) {
    auto* r = static_cast<PngReading*>(png_get_io_ptr(png));
    // `at` never passes the end, so the subtraction cannot wrap: with 33 bytes and `at` 30, a
    // request for 4 finds 3 and fails. png_error does not return.
    if (r->bytes.size() - r->at < size) png_error(png, "the file ends early");
    std::memcpy(to, r->bytes.data() + r->at, size);
    r->at += size;
}

void png_failed(png_structp png, png_const_charp message) {
    // The message is copied before the jump, since it may lie in a stack frame that the jump
    // discards.
    static_cast<PngReading*>(png_get_error_ptr(png))->error = message;
    png_longjmp(png, 1);
}

void png_warned(png_structp png, png_const_charp message) {
    auto* r = static_cast<PngReading*>(png_get_error_ptr(png));
    r->warnings += message;
    r->warnings += "\n";
}

// Free of objects with destructors, since libpng leaves it by longjmp.
bool read_png_colour(PngReading* r, PngColourInfo* out) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, r, png_failed, png_warned);
    png_infop info = png_create_info_struct(png);
    // A failure in the calls below lands here a second time with a nonzero value.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, r, read_png_bytes);
    // Stops at the first IDAT chunk, so pixels are not decoded.
    png_read_info(png, info);
    int intent = 0;
    if (png_get_sRGB(png, info, &intent) != 0) {
        out->srgb = true;
        out->srgb_intent = intent;
    }
    png_charp name = nullptr;
    int compression = 0;
    png_bytep profile = nullptr;
    png_uint_32 size = 0;
    if (png_get_iCCP(png, info, &name, &compression, &profile, &size) != 0) {
        out->iccp_name = name;
        // `profile` and `name` belong to `info`, so both are copied before it is destroyed.
        out->icc.assign(profile, profile + size);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

struct JpegFailure {
    // Must stay the first member: jpeg_failed casts the library's pointer to it back to the whole
    // struct.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

void jpeg_failed(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<JpegFailure*>(cinfo->err)->jump, 1);
}

// Free of objects with destructors, since a failure leaves it by longjmp. `icc` is malloc'd.
bool read_jpeg_icc(std::span<const std::uint8_t> bytes, JOCTET** icc, unsigned* size, bool* found) {
    jpeg_decompress_struct cinfo;
    JpegFailure failure;
    cinfo.err = jpeg_std_error(&failure.manager);
    // Set after jpeg_std_error, which installs a default handler that exits the process.
    failure.manager.error_exit = jpeg_failed;
    if (setjmp(failure.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
    // Must precede jpeg_read_header, as libjpeg otherwise skips APP2 segments; 0xffff keeps them
    // at full length.
    jpeg_save_markers(&cinfo, JPEG_APP0 + 2, 0xffff);
    jpeg_read_header(&cinfo, TRUE);
    *found = jpeg_read_icc_profile(&cinfo, icc, size) != 0;
    jpeg_destroy_decompress(&cinfo);
    return true;
}

}  // namespace

PngColourInfo png_colour_with_libpng(std::span<const std::uint8_t> png) {
    PngReading reading;
    reading.bytes = png;
    PngColourInfo info;
    if (!read_png_colour(&reading, &info)) throw std::runtime_error("libpng: " + reading.error);
    info.warnings = reading.warnings;
    return info;
}

std::vector<std::uint8_t> tiff_icc_with_libtiff(const std::filesystem::path& path) {
    const std::unique_ptr<TIFF, void (*)(TIFF*)> tiff(TIFFOpen(path.c_str(), "r"), TIFFClose);
    if (!tiff) throw std::runtime_error("libtiff cannot open " + path.string());
    std::uint32_t size = 0;
    void* data = nullptr;
    if (TIFFGetField(tiff.get(), TIFFTAG_ICCPROFILE, &size, &data) != 1) return {};
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    // libtiff owns `data`, so the copy is made while `tiff` is still open.
    return {bytes, bytes + size};
}

std::optional<std::vector<std::uint8_t>> jpeg_icc_with_libjpeg(std::span<const std::uint8_t> jpeg) {
    JOCTET* icc = nullptr;
    unsigned size = 0;
    bool found = false;
    if (!read_jpeg_icc(jpeg, &icc, &size, &found)) {
        throw std::runtime_error("libjpeg cannot read the JPEG header");
    }
    if (!found) return std::nullopt;
    std::vector<std::uint8_t> out(icc, icc + size);
    std::free(icc);
    return out;
}

}  // namespace lumarix::test
