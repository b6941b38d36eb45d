#include "export/jpeg_encoder.hpp"

#include <csetjmp>
#include <cstdio>  // before jpeglib.h, which uses FILE and size_t
#include <cstdlib>
#include <string>

#include <jpeglib.h>

#include "export/image_encoding.hpp"

namespace lumarix {

namespace {

// libjpeg's error manager, extended with where to jump back to and the message of the failure.
// Nothing is printed.
struct Failing {
    jpeg_error_mgr manager;  // first, so that libjpeg's pointer to it points to the whole
    std::jmp_buf back;
    char message[JMSG_LENGTH_MAX] = {};
};

[[noreturn]] void fail(j_common_ptr cinfo) {
    auto* f = reinterpret_cast<Failing*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, f->message);
    std::longjmp(f->back, 1);
}

void print_nothing(j_common_ptr) {}

// The compressor and the memory that libjpeg writes the file into (grown with malloc as it goes).
struct Encoder {
    jpeg_compress_struct cinfo{};
    Failing failing{};
    unsigned char* out = nullptr;
    unsigned long size = 0;

    Encoder() {
        cinfo.err = jpeg_std_error(&failing.manager);
        failing.manager.error_exit = fail;
        failing.manager.output_message = print_nothing;
    }
    ~Encoder() {
        jpeg_destroy_compress(&cinfo);
        std::free(out);
    }
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;
};

// The steps that run libjpeg hold nothing that needs destroying, so that a jump back out of
// libjpeg skips no destructor. The settings are made in OpenCV's order: the defaults for R,G,B,
// then the quality with baseline tables, then optimised Huffman coding.
bool start(Encoder& e, const cv::Mat& rgb, int quality) {
    if (setjmp(e.failing.back) != 0) return false;
    jpeg_compress_struct& c = e.cinfo;
    jpeg_create_compress(&c);
    jpeg_mem_dest(&c, &e.out, &e.size);
    c.image_width = static_cast<JDIMENSION>(rgb.cols);
    c.image_height = static_cast<JDIMENSION>(rgb.rows);
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    c.restart_interval = 0;
    jpeg_set_quality(&c, quality, TRUE);
    c.optimize_coding = TRUE;
    jpeg_start_compress(&c, TRUE);
    return true;
}

enum class Written { whole, failed, stopped };

Written write_rows(Encoder& e, const cv::Mat& rgb, FileProgress* progress) {
    if (setjmp(e.failing.back) != 0) return Written::failed;
    jpeg_compress_struct& c = e.cinfo;
    while (c.next_scanline < c.image_height) {
        if (stop_asked(progress)) return Written::stopped;
        JSAMPROW row = const_cast<JSAMPROW>(rgb.ptr(static_cast<int>(c.next_scanline)));
        jpeg_write_scanlines(&c, &row, 1);
        add_parts_done(progress);
    }
    jpeg_finish_compress(&c);
    return Written::whole;
}

}  // namespace

std::vector<std::uint8_t> encode_jpeg(const cv::Mat& rgb, int quality, FileProgress* progress) {
    if (rgb.type() != CV_8UC3 || rgb.empty()) throw EncodeError("the JPEG encoder needs 8-bit RGB");
    Encoder e;
    add_parts_total(progress, rgb.rows);
    if (!start(e, rgb, quality)) {
        throw EncodeError(std::string("the JPEG encoder failed: ") + e.failing.message);
    }
    switch (write_rows(e, rgb, progress)) {
        case Written::stopped:
            throw WriteStopped();
        case Written::failed:
            throw EncodeError(std::string("the JPEG encoder failed: ") + e.failing.message);
        case Written::whole:
            break;
    }
    return {e.out, e.out + e.size};
}

}  // namespace lumarix
