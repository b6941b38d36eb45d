#include "export/jpeg_decoder.hpp"

#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdio>  // before jpeglib.h, which uses FILE and size_t
#include <string>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>

#include <opencv2/core.hpp>

#include "export/decode_error.hpp"
#include "export/exif_orientation.hpp"

namespace lumarix {

namespace {

// Where decoding had got to when libjpeg stopped it: a file that ends early is told by this.
enum class Stage { header, rows, end };

// libjpeg's error manager, extended with where to jump back to and what stopped the decoding.
// Nothing is printed: every message libjpeg would print becomes our own, or is dropped.
struct Stopping {
    jpeg_error_mgr manager;  // first, so that libjpeg's pointer to it points to the whole
    std::jmp_buf back;
    int code = 0;  // libjpeg's message code; kNoProgress when libjpeg gave no rows
    int parameter = 0;
    int marker = 0;  // the marker that libjpeg had come to, when reading coded data
    Stage stage = Stage::header;
};

constexpr int kNoProgress = -1;

[[noreturn]] void stop(j_common_ptr cinfo) {
    auto* s = reinterpret_cast<Stopping*>(cinfo->err);
    s->code = cinfo->err->msg_code;
    s->parameter = cinfo->err->msg_parm.i[0];
    if (cinfo->is_decompressor)
        s->marker = reinterpret_cast<j_decompress_ptr>(cinfo)->unread_marker;
    std::longjmp(s->back, 1);
}

// Warnings that say nothing against the coded data: an unknown JFIF revision or Adobe colour
// transform, scans that refine coefficients out of order or give a sequential file scan
// parameters it does not use. libjpeg reads on as it always does, so the samples are the same
// as OpenCV's.
bool harmless(int code) {
    return code == JWRN_JFIF_MAJOR || code == JWRN_ADOBE_XFORM || code == JWRN_BOGUS_PROGRESSION ||
           code == JWRN_NOT_SEQUENTIAL;
}

// Any other warning means that the data is not as it was written (cut short, extraneous bytes,
// bad codes) and libjpeg is guessing: decoding stops there. Trace messages are dropped.
void on_message(j_common_ptr cinfo, int level) {
    if (level < 0 && !harmless(cinfo->err->msg_code)) stop(cinfo);
}

void print_nothing(j_common_ptr) {}

// The longest run of rows asked of libjpeg at once: more than any image's row group.
constexpr int kRowsAtOnce = 16;

struct Decoder {
    jpeg_decompress_struct cinfo{};
    Stopping stopping{};

    Decoder() {
        cinfo.err = jpeg_std_error(&stopping.manager);
        stopping.manager.error_exit = stop;
        stopping.manager.emit_message = on_message;
        stopping.manager.output_message = print_nothing;
    }
    ~Decoder() { jpeg_destroy_decompress(&cinfo); }
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;
};

// The steps that run libjpeg hold nothing that needs destroying, so that a jump back out of
// libjpeg skips no destructor.
bool read_header(Decoder& d, std::span<const std::uint8_t> bytes) {
    if (setjmp(d.stopping.back) != 0) return false;
    jpeg_create_decompress(&d.cinfo);
    jpeg_mem_src(&d.cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_save_markers(&d.cinfo, JPEG_APP0 + 1, 0xffff);
    jpeg_read_header(&d.cinfo, TRUE);
    return true;
}

bool start_rows(Decoder& d, J_COLOR_SPACE out) {
    if (setjmp(d.stopping.back) != 0) return false;
    d.cinfo.out_color_space = out;
    // Starting reads all the scans of a progressive file.
    d.stopping.stage = Stage::rows;
    jpeg_start_decompress(&d.cinfo);
    return true;
}

// C,M,Y,K as libjpeg gives them (Adobe's inverted form) to R,G,B, as OpenCV turns them.
void cmyk_to_rgb(const std::uint8_t* cmyk, std::uint8_t* rgb, JDIMENSION width) {
    for (JDIMENSION x = 0; x < width; ++x, cmyk += 4, rgb += 3) {
        const int k = cmyk[3];
        for (int i = 0; i < 3; ++i)
            rgb[i] = static_cast<std::uint8_t>(k - ((255 - cmyk[i]) * k >> 8));
    }
}

// Reads every row into `out` (rows `step` bytes apart), through `cmyk` (room for
// kRowsAtOnce rows of four samples a pixel) when the file is of four channels.
bool read_rows(Decoder& d, std::uint8_t* out, std::size_t step, std::uint8_t* cmyk) {
    if (setjmp(d.stopping.back) != 0) return false;
    jpeg_decompress_struct& c = d.cinfo;
    JSAMPROW rows[kRowsAtOnce];
    while (c.output_scanline < c.output_height) {
        const JDIMENSION first = c.output_scanline;
        const JDIMENSION wanted = std::min<JDIMENSION>(kRowsAtOnce, c.output_height - first);
        for (JDIMENSION i = 0; i < wanted; ++i) {
            rows[i] = cmyk ? cmyk + std::size_t{i} * c.output_width * 4 : out + (first + i) * step;
        }
        const JDIMENSION got = jpeg_read_scanlines(&c, rows, wanted);
        if (got == 0) {
            d.stopping.code = kNoProgress;
            return false;
        }
        for (JDIMENSION i = 0; cmyk && i < got; ++i) {
            cmyk_to_rgb(rows[i], out + (first + i) * step, c.output_width);
        }
    }
    d.stopping.stage = Stage::end;
    jpeg_finish_decompress(&c);
    return true;
}

std::string sof_kind(int sof) {
    if (sof == 0xc3 || sof == 0xc7 || sof == 0xcb || sof == 0xcf) return "lossless";
    if (sof == 0xc5 || sof == 0xc6 || sof == 0xcd || sof == 0xce) return "hierarchical";
    return "this coding process";
}

std::string failure(const Stopping& s) {
    switch (s.code) {
        case JWRN_JPEG_EOF:
            if (s.stage == Stage::header) return "the JPEG file ends inside its header";
            if (s.stage == Stage::end) return "the JPEG file ends before its end marker";
            return "the JPEG file ends before its last row";
        case JWRN_HIT_MARKER:  // the coded data of a scan ran into a marker
            if (s.marker == JPEG_EOI) return "the JPEG file ends before its last row";
            return "the JPEG data is damaged: a scan ends before its last row";
        case JERR_BAD_PRECISION:
            return "JPEG files of " + std::to_string(s.parameter) +
                   "-bit samples are not supported (only 8-bit)";
        case JERR_SOF_UNSUPPORTED:
            return sof_kind(s.parameter) + " JPEG files are not supported";
        case JERR_ARITH_NOTIMPL:
            return "arithmetic-coded JPEG files are not supported";
        case JERR_CONVERSION_NOTIMPL:
        case JERR_BAD_J_COLORSPACE:
            return "JPEG files of this colour kind are not supported";
        case JERR_OUT_OF_MEMORY:
            return "not enough memory to decode the JPEG file";
        case JERR_NO_IMAGE:
            return "the JPEG file holds no image";
        default:
            return "the JPEG data is damaged";
    }
}

}  // namespace

RgbImage decode_jpeg(std::span<const std::uint8_t> bytes, std::int64_t max_pixels) {
    Decoder d;
    if (!read_header(d, bytes)) throw ImageDecodeError(failure(d.stopping));
    const jpeg_decompress_struct& c = d.cinfo;
    if (std::int64_t{c.image_width} * c.image_height > max_pixels) {
        throw ImageDecodeError("image of " + std::to_string(c.image_width) + " x " +
                               std::to_string(c.image_height) + " pixels is over the limit of " +
                               std::to_string(max_pixels) + " pixels");
    }
    int orientation = 0;
    for (jpeg_saved_marker_ptr m = c.marker_list; m; m = m->next) {
        constexpr unsigned kExifName = 6;  // "Exif\0\0"
        if (m->marker != JPEG_APP0 + 1) continue;
        if (m->data_length > kExifName) {
            orientation = exif_orientation({m->data + kExifName, m->data_length - kExifName});
        }
        break;
    }
    const bool four_channels = c.num_components == 4;
    if (!start_rows(d, four_channels ? JCS_CMYK : JCS_EXT_RGB)) {
        throw ImageDecodeError(failure(d.stopping));
    }
    cv::Mat rgb(static_cast<int>(c.output_height), static_cast<int>(c.output_width), CV_8UC3);
    std::vector<std::uint8_t> cmyk(four_channels ? std::size_t{c.output_width} * 4 * kRowsAtOnce
                                                 : 0);
    if (!read_rows(d, rgb.data, rgb.step, four_channels ? cmyk.data() : nullptr)) {
        throw ImageDecodeError(failure(d.stopping));
    }
    apply_exif_orientation(rgb, orientation);
    return RgbImage::adopt(std::move(rgb));
}

}  // namespace lumarix
