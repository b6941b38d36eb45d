/*
 * Encodes a matrix of samples to a JPEG in memory through libjpeg, in the order that library
 * needs: error handler, destination, image description, defaults, then the settings of the
 * requested form, which the defaults would otherwise overwrite.
 */
#include "tests/export/jpeg_fixture.hpp"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include <jpeglib.h>

namespace lumarix::test {

std::vector<std::uint8_t> encode_jpeg(const cv::Mat& samples, const JpegForm& form) {
    const int channels = samples.channels();
    // Two channels are refused because no colour space is chosen for them below.
    if (samples.depth() != CV_8U || (channels != 1 && channels != 3 && channels != 4)) {
        throw std::invalid_argument(
            "encode_jpeg takes 8-bit samples of one, three or four channels");
    }
    jpeg_compress_struct c{};
    jpeg_error_mgr errors{};
    c.err = jpeg_std_error(&errors);  // a fixture that libjpeg refuses ends the test program
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // With a null `out`, libjpeg allocates the buffer and replaces it as the file grows; the
    // caller must free it.
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = static_cast<JDIMENSION>(samples.cols);
    c.image_height = static_cast<JDIMENSION>(samples.rows);
    c.input_components = channels;
    c.in_color_space = channels == 1 ? JCS_GRAYSCALE : channels == 3 ? JCS_RGB : JCS_CMYK;
    jpeg_set_defaults(&c);
    if (channels == 4) jpeg_set_colorspace(&c, form.ycck ? JCS_YCCK : JCS_CMYK);
    // TRUE holds the quantization steps to 255, as baseline files need: quality 5 scales the
    // tables tenfold, and a step of 99 would become 990.
    jpeg_set_quality(&c, form.quality, TRUE);
    // Must follow jpeg_set_colorspace, which resets the sampling. Grey ignores `h` and `v`; in
    // YCCK, K is sampled like Cb and Cr.
    if (channels > 1) {
        c.comp_info[0].h_samp_factor = form.h;
        c.comp_info[0].v_samp_factor = form.v;
        for (int i = 1; i < channels; ++i) {
            c.comp_info[i].h_samp_factor = 1;
            c.comp_info[i].v_samp_factor = 1;
        }
    }
    // The scan script depends on the channels and colour space already set.
    if (form.progressive) jpeg_simple_progression(&c);
    c.arith_code = form.arithmetic ? TRUE : FALSE;
    c.restart_in_rows = form.restart_rows;
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        JSAMPROW row =
            const_cast<JSAMPROW>(samples.ptr<std::uint8_t>(static_cast<int>(c.next_scanline)));
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    // `out` and `size` are final only after jpeg_finish_compress, and jpeg_destroy_compress
    // doesn't free the buffer.
    std::vector<std::uint8_t> bytes(out, out + size);
    std::free(out);
    return bytes;
}

}  // namespace lumarix::test
