#include "export/jpeg_decoder.hpp"

#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdio>  // before jpeglib.h, which uses FILE and size_t
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>

#include <opencv2/core.hpp>

#include "export/decode_error.hpp"
#include "export/exif_orientation.hpp"
#include "export/file_progress.hpp"
#include "export/jpeg_restarts.hpp"
#include "parallel/task_pool.hpp"
#include "parallel/thread_limits.hpp"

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
constexpr int kStopAsked = -2;  // the owner of the file's progress asked the reading to stop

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

// libjpeg's progress monitor, extended with the file's progress: it is called as each row of
// blocks of each pass is done, and ends the reading there once a stop is asked. When `counting`,
// it also counts the passes' share of the file's rows as parts done (a decoder that reads the
// whole file on its own); else the rows are counted as they are given out.
struct Watch {
    jpeg_progress_mgr manager;  // first, so that libjpeg's pointer to it points to the whole
    FileProgress* progress = nullptr;
    bool counting = false;
    std::int64_t rows = 0;      // the parts that the whole reading counts
    std::int64_t reported = 0;  // of them, counted so far
};

void on_progress(j_common_ptr cinfo) {
    auto* w = reinterpret_cast<Watch*>(cinfo->progress);
    if (stop_asked(w->progress)) {
        cinfo->err->msg_code = kStopAsked;
        stop(cinfo);
    }
    const jpeg_progress_mgr& m = w->manager;
    if (!w->counting || m.total_passes <= 0 || m.pass_limit <= 0) return;
    const double passes = static_cast<double>(m.completed_passes) +
                          static_cast<double>(m.pass_counter) / static_cast<double>(m.pass_limit);
    const auto reached = std::min(
        w->rows, static_cast<std::int64_t>(passes / m.total_passes * static_cast<double>(w->rows)));
    if (reached > w->reported) {
        add_parts_done(w->progress, reached - w->reported);
        w->reported = reached;
    }
}

struct Decoder {
    jpeg_decompress_struct cinfo{};
    Stopping stopping{};
    Watch watch{};

    explicit Decoder(FileProgress* progress = nullptr) {
        cinfo.err = jpeg_std_error(&stopping.manager);
        stopping.manager.error_exit = stop;
        stopping.manager.emit_message = on_message;
        stopping.manager.output_message = print_nothing;
        watch.progress = progress;
        watch.manager.progress_monitor = on_progress;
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
    if (d.watch.progress) d.cinfo.progress = &d.watch.manager;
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

// Where a band of rows goes: rows [begin, end) of the image into `out` (rows `step` bytes
// apart), through `cmyk` (room for kRowsAtOnce rows of four samples a pixel) when the file is
// of four channels. The band that ends the image also reads the file's end.
struct Band {
    JDIMENSION begin, end;
    std::uint8_t* out;
    std::size_t step;
    std::uint8_t* cmyk;
};

bool read_band(Decoder& d, const Band& band) {
    if (setjmp(d.stopping.back) != 0) return false;
    jpeg_decompress_struct& c = d.cinfo;
    // The rows above the band are passed over: their coded data is read but not turned into
    // samples. The band starts on a row group, so its samples are those of a whole decoding.
    if (band.begin > 0) jpeg_skip_scanlines(&c, band.begin);
    JSAMPROW rows[kRowsAtOnce];
    while (c.output_scanline < band.end) {
        const JDIMENSION first = c.output_scanline;
        const JDIMENSION wanted = std::min<JDIMENSION>(kRowsAtOnce, band.end - first);
        for (JDIMENSION i = 0; i < wanted; ++i) {
            rows[i] = band.cmyk ? band.cmyk + std::size_t{i} * c.output_width * 4
                                : band.out + (first + i) * band.step;
        }
        const JDIMENSION got = jpeg_read_scanlines(&c, rows, wanted);
        if (got == 0) {
            d.stopping.code = kNoProgress;
            return false;
        }
        if (!d.watch.counting) add_parts_done(d.watch.progress, got);
        for (JDIMENSION i = 0; band.cmyk && i < got; ++i) {
            cmyk_to_rgb(rows[i], band.out + (first + i) * band.step, c.output_width);
        }
    }
    if (band.end < c.output_height) return true;
    d.stopping.stage = Stage::end;
    jpeg_finish_decompress(&c);
    if (d.watch.counting) {
        add_parts_done(d.watch.progress, d.watch.rows - d.watch.reported);
        d.watch.reported = d.watch.rows;
    }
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

// Reads one band with a decoder of its own; an empty string when it succeeds, else the reason.
std::string decode_band(std::span<const std::uint8_t> bytes, J_COLOR_SPACE out, Band band,
                        FileProgress* progress) {
    Decoder d(progress);
    if (!read_header(d, bytes) || !start_rows(d, out)) return failure(d.stopping);
    std::vector<std::uint8_t> cmyk(band.cmyk ? std::size_t{d.cinfo.output_width} * 4 * kRowsAtOnce
                                             : 0);
    band.cmyk = band.cmyk ? cmyk.data() : nullptr;
    return read_band(d, band) ? std::string() : failure(d.stopping);
}

// Reads `whole` in `bands` bands of whole restart intervals (`per_interval` row groups of
// `group` rows each), each band from a file of its own made of its intervals and those just
// above and below it, whose rows give the smooth upsampling of the band's edges what a whole
// decoding gives it. False when any band fails: the caller then decodes the file whole, so that
// a damaged file is told as it is for any count.
bool read_restart_bands(std::span<const std::uint8_t> bytes, const RestartLayout& layout,
                        JDIMENSION per_interval, JDIMENSION group, JDIMENSION bands,
                        J_COLOR_SPACE space, const Band& whole, FileProgress* progress) {
    const std::size_t intervals = layout.begins.size();
    const std::size_t rows_per_interval = std::size_t{per_interval} * group;
    std::vector<char> failed(bands, 0);
    std::vector<std::function<void()>> tasks;
    for (JDIMENSION b = 0; b < bands; ++b) {
        const std::size_t first = intervals * b / bands;
        const std::size_t last = intervals * (b + 1) / bands;
        if (first == last) continue;
        const std::size_t from = first > 0 ? first - 1 : 0;
        const std::size_t to = std::min(intervals, last + 1);
        const std::size_t top = from * rows_per_interval;
        const std::size_t bottom = std::min<std::size_t>(whole.end, to * rows_per_interval);
        Band band = whole;
        band.begin = static_cast<JDIMENSION>(first * rows_per_interval - top);
        band.end = static_cast<JDIMENSION>(
            std::min<std::size_t>(whole.end, last * rows_per_interval) - top);
        band.out = whole.out + top * whole.step;
        tasks.emplace_back([&, b, from, to, top, bottom, band] {
            const std::vector<std::uint8_t> file = restart_band_file(
                bytes, layout, from, to, static_cast<std::uint16_t>(bottom - top));
            failed[b] = !decode_band(file, space, band, progress).empty();
        });
    }
    run_task_pool(tasks);
    return std::find(failed.begin(), failed.end(), 1) == failed.end();
}

}  // namespace

RgbImage decode_jpeg(std::span<const std::uint8_t> bytes, std::int64_t max_pixels, int workers,
                     std::int64_t pixels_per_band, FileProgress* progress) {
    Decoder d(progress);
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
    const J_COLOR_SPACE space = four_channels ? JCS_CMYK : JCS_EXT_RGB;
    // Starting a progressive file reads all its scans: the one decoder that reads it counts
    // its passes, and so does the one that reads a file in a single band.
    d.watch.rows = c.image_height;
    d.watch.counting = jpeg_has_multiple_scans(&d.cinfo) != 0;
    add_parts_total(progress, d.watch.rows);
    if (!start_rows(d, space)) {
        throw_if_read_stopped(progress);
        throw ImageDecodeError(failure(d.stopping));
    }
    cv::Mat rgb(static_cast<int>(c.output_height), static_cast<int>(c.output_width), CV_8UC3);
    std::vector<std::uint8_t> cmyk(four_channels ? std::size_t{c.output_width} * 4 * kRowsAtOnce
                                                 : 0);
    const Band whole{0, c.output_height, rgb.data, rgb.step, four_channels ? cmyk.data() : nullptr};

    // A file of one scan is read in bands of whole row groups, each by a decoder of its own that
    // passes over the rows above it. A progressive file is read whole by one decoder: each
    // would hold all the image's coefficients.
    const JDIMENSION group = static_cast<JDIMENSION>(c.max_v_samp_factor * c.min_DCT_scaled_size);
    const JDIMENSION groups = (c.output_height + group - 1) / group;
    const std::int64_t pixels = std::int64_t{c.output_width} * c.output_height;
    const int available =
        workers > 0 ? workers : std::min(kJpegDefaultWorkers, logical_processor_count());
    const auto bands = static_cast<JDIMENSION>(
        jpeg_has_multiple_scans(&d.cinfo)
            ? 1
            : std::clamp<std::int64_t>(
                  std::min<std::int64_t>(available,
                                         pixels / std::max<std::int64_t>(1, pixels_per_band)),
                  1, groups));
    const std::optional<RestartLayout> restarts =
        bands > 1 ? find_restart_layout(bytes) : std::nullopt;
    const JDIMENSION per_interval = c.MCUs_per_row > 0 && c.restart_interval % c.MCUs_per_row == 0
                                        ? c.restart_interval / c.MCUs_per_row
                                        : 0;
    if (restarts && per_interval > 0 &&
        restarts->begins.size() == (groups + per_interval - 1) / per_interval &&
        read_restart_bands(bytes, *restarts, per_interval, group, bands, space, whole, progress)) {
        // Read from the intervals alone.
    } else if (bands == 1) {
        if (!read_band(d, whole)) {
            throw_if_read_stopped(progress);
            throw ImageDecodeError(failure(d.stopping));
        }
    } else {
        std::vector<std::string> failures(bands);
        std::vector<std::function<void()>> tasks;
        for (JDIMENSION b = 0; b < bands; ++b) {
            Band band = whole;
            band.begin = std::min(c.output_height, groups * b / bands * group);
            band.end = std::min(c.output_height, groups * (b + 1) / bands * group);
            tasks.emplace_back([&, b, band] {
                if (b > 0) {
                    failures[b] = decode_band(bytes, space, band, progress);
                } else if (!read_band(d, band)) {
                    failures[b] = failure(d.stopping);
                }
            });
        }
        run_task_pool(tasks);
        throw_if_read_stopped(progress);
        // The first band to fail met the first fault of the file, in the file's order: every
        // band's decoder reads the data from the start up to its band's end.
        for (const std::string& f : failures) {
            if (!f.empty()) throw ImageDecodeError(f);
        }
    }
    apply_exif_orientation(rgb, orientation);
    return RgbImage::adopt(std::move(rgb));
}

}  // namespace lumarix
