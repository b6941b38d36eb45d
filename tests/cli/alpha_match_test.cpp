// lumarix-match with inputs that carry alpha: the alpha goes through to the formats that hold
// it, to the bit at the output's depth; the formats that cannot hold it get a warning; and the
// transparent pixels take no part in either image's statistics.
//
// The inputs are written by libpng, libtiff and by hand (TGA, BMP), and the outputs read by
// OpenCV and stb_image, never by the program's own readers.

#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_TGA
#define STBI_NO_STDIO
#define STB_IMAGE_STATIC
#include <stb/stb_image.h>

#include "match_folder.hpp"
#include "support/test_images.hpp"

namespace lumarix {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::veined_rgb;

void put_file(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
}

// A file that cannot be opened reads as empty.
Bytes file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// An alpha plane of `bits` that runs through the values that matter: 0, 1, the middle, one
// below full and full, in a pattern that differs from the colours'.
cv::Mat alpha_pattern(int rows, int cols, int bits) {
    const int full = bits == 16 ? 65535 : 255;
    // The last but one entry is 7 at 8 bits and 7 * 257 = 1799 at 16, a value that comes back as
    // exactly 7 when reduced to 8 bits.
    const int values[] = {0, 1, full / 2, full - 1, full, full, 7 * (full / 255), full};
    cv::Mat alpha(rows, cols, bits == 16 ? CV_16UC1 : CV_8UC1);
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < cols; ++x) {
            // Both steps are odd, so any eight neighbours in a row or a column go through all
            // eight entries: along row 0 the indices run 0, 3, 6, 1, 4, 7, 2, 5.
            const int v = values[(x * 3 + y * 5) % 8];
            if (bits == 16) {
                alpha.at<std::uint16_t>(y, x) = static_cast<std::uint16_t>(v);
            } else {
                alpha.at<std::uint8_t>(y, x) = static_cast<std::uint8_t>(v);
            }
        }
    }
    return alpha;
}

// R,G,B (or grey) samples of `bits` from `rgb`, with `alpha` after them; `grey` keeps red only.
cv::Mat interleave(const RgbImage& rgb, const cv::Mat& alpha, bool grey) {
    cv::Mat colour;
    if (grey) {
        cv::extractChannel(rgb.mat(), colour, 0);
    } else {
        colour = rgb.mat();
    }
    // The factor 257 spreads 0..255 over 0..65535 exactly (255 * 257 = 65535). `colour` may share
    // its pixels with `rgb` here; the change of depth makes convertTo allocate a new buffer, so
    // the source image stays as it was.
    if (alpha.depth() == CV_16U) colour.convertTo(colour, CV_16U, 257.0);
    cv::Mat out;
    const cv::Mat parts[] = {colour, alpha};
    // merge needs equal size and depth, hence the conversion above. The channels add up to 4 for
    // colour and 2 for grey, and the writers below tell the two layouts apart by that count.
    cv::merge(parts, 2, out);
    return out;
}

// A PNG of `pixels` in `colour_type` by libpng, with a tRNS chunk making `key` transparent when
// given.
Bytes png_by_libpng(const cv::Mat& pixels, int colour_type, const png_color_16* key = nullptr) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng hands over the encoded bytes piece by piece. The callback is a plain function pointer
    // and cannot capture, so it reaches `out` through the I/O pointer registered with it.
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t n) {
            auto* o = static_cast<Bytes*>(png_get_io_ptr(p));
            o->insert(o->end(), data, data + n);
        },
        nullptr);
    const int bits = pixels.depth() == CV_16U ? 16 : 8;
    png_set_IHDR(png, info, static_cast<png_uint_32>(pixels.cols),
                 static_cast<png_uint_32>(pixels.rows), bits, colour_type, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // The key has to be set before png_write_info, which writes the chunks that precede the image
    // data.
    if (key) png_set_tRNS(png, info, nullptr, 0, key);
    png_write_info(png, info);
    // The swap concerns the row samples, so it is set after the header is written and before the
    // first row.
    if (bits == 16) png_set_swap(png);  // the machine's order to PNG's
    for (int y = 0; y < pixels.rows; ++y) {
        png_write_row(png, const_cast<png_bytep>(pixels.ptr<std::uint8_t>(y)));
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

Bytes write_png(const cv::Mat& pixels) {  // grey+alpha or R,G,B,A, 8 or 16 bits
    return png_by_libpng(
        pixels, pixels.channels() == 2 ? PNG_COLOR_TYPE_GRAY_ALPHA : PNG_COLOR_TYPE_RGB_ALPHA);
}

void write_tiff(const std::string& path, const cv::Mat& pixels) {  // unassociated alpha
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(tif, nullptr);
    const int samples = pixels.channels();
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(pixels.cols));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(pixels.rows));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, pixels.depth() == CV_16U ? 16 : 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, samples == 2 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    // Fifty rows make seven strips, six of 8 rows and one of 2, so a reader has to go across strip
    // borders.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 8);
    // The photometric tag accounts for one or three samples; this tag says what the one left over
    // is. Unassociated means that the colours are stored as they are, not multiplied by alpha.
    const std::uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra);
    for (int y = 0; y < pixels.rows; ++y) {
        ASSERT_EQ(TIFFWriteScanline(tif, const_cast<std::uint8_t*>(pixels.ptr<std::uint8_t>(y)),
                                    static_cast<std::uint32_t>(y)),
                  1);
    }
    TIFFClose(tif);
}

// Appends the low `n` bytes of `v`, lowest first, whatever the machine's own order: 300 in two
// bytes becomes 44, 1. `n` is at most 4, the width of `v`.
void put_le(Bytes& out, std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// An uncompressed TGA, top row first: B,G,R,A (or grey, alpha) with 8 alpha bits.
Bytes write_tga(const cv::Mat& pixels) {
    const bool grey = pixels.channels() == 2;
    // The first 12 of the header's 18 bytes: type 3 is uncompressed grey, 2 uncompressed true
    // colour, and the zeros mean no identifier, no colour map and an origin of 0, 0. Size, pixel
    // depth and descriptor follow.
    Bytes out = {0, 0, static_cast<std::uint8_t>(grey ? 3 : 2), 0, 0, 0, 0, 0, 0, 0, 0, 0};
    put_le(out, static_cast<std::uint32_t>(pixels.cols), 2);
    put_le(out, static_cast<std::uint32_t>(pixels.rows), 2);
    out.push_back(grey ? 16 : 32);
    out.push_back(0x28);  // 8 alpha bits, top-left origin
    for (int y = 0; y < pixels.rows; ++y) {
        // Samples are read as single bytes, so `pixels` has to be 8 bits deep.
        const std::uint8_t* p = pixels.ptr<std::uint8_t>(y);
        for (int x = 0; x < pixels.cols; ++x, p += pixels.channels()) {
            if (grey) {
                out.insert(out.end(), {p[0], p[1]});
            } else {
                out.insert(out.end(), {p[2], p[1], p[0], p[3]});
            }
        }
    }
    return out;
}

// A 32-bit BMP (the 40-byte header, no compression), B,G,R,A, bottom row first.
Bytes write_bmp(const cv::Mat& rgba) {
    // Four bytes per pixel keep every row a multiple of 4 bytes, as BMP demands, so no padding is
    // written. A 70 by 50 image takes 14000 bytes and its file 14054.
    const auto image_bytes = static_cast<std::uint32_t>(rgba.total() * 4);
    Bytes out = {'B', 'M'};
    put_le(out, 54 + image_bytes, 4);
    put_le(out, 0, 4);
    // The pixels start after the 14-byte file header and the 40-byte info header.
    put_le(out, 54, 4);
    put_le(out, 40, 4);
    put_le(out, static_cast<std::uint32_t>(rgba.cols), 4);
    // A positive height declares the bottom row first, which the loop below has to follow.
    put_le(out, static_cast<std::uint32_t>(rgba.rows), 4);
    put_le(out, 1, 2);
    put_le(out, 32, 2);
    put_le(out, 0, 4);
    put_le(out, image_bytes, 4);
    put_le(out, 2835, 4);
    put_le(out, 2835, 4);
    put_le(out, 0, 4);
    put_le(out, 0, 4);
    for (int y = rgba.rows - 1; y >= 0; --y) {
        const std::uint8_t* p = rgba.ptr<std::uint8_t>(y);
        for (int x = 0; x < rgba.cols; ++x, p += 4) out.insert(out.end(), {p[2], p[1], p[0], p[3]});
    }
    return out;
}

// The channels of a written file and its alpha plane (empty when it has none), read by OpenCV
// (PNG, TIFF, JPEG, BMP) or stb_image (TGA).
struct ReadBack {
    int channels = 0;
    cv::Mat alpha;
};

ReadBack read_back(const std::string& path, bool tga) {
    ReadBack back;
    if (tga) {
        const Bytes bytes = file_bytes(path);
        int w = 0, h = 0, n = 0;
        stbi_uc* data =
            stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &n, 0);
        // An unreadable TGA leaves the count at 0, and OpenCV's empty Mat reports 1 below. The
        // tests ask for 3 or 4, so a failed read cannot pass for a good one.
        if (!data) return back;
        back.channels = n;
        if (n == 4) {
            back.alpha.create(h, w, CV_8UC1);
            for (int i = 0; i < w * h; ++i) back.alpha.data[i] = data[4 * i + 3];
        }
        stbi_image_free(data);
        return back;
    }
    // Without IMREAD_UNCHANGED OpenCV would drop the alpha and reduce 16 bits to 8.
    const cv::Mat pixels = cv::imread(path, cv::IMREAD_UNCHANGED);
    back.channels = pixels.channels();
    if (pixels.channels() == 4) cv::extractChannel(pixels, back.alpha, 3);
    return back;
}

// The alpha plane as an output of `bits` should hold it. Going up is exact, 127 becoming 32639.
// Going down rounds to the nearest: 32767 / 257 is 127.498 and gives 127, 65534 gives 255, and 1
// gives 0. At equal depth the result shares the pixels of `alpha`.
cv::Mat at_bits(const cv::Mat& alpha, int bits) {
    cv::Mat out;
    if (bits == 16 && alpha.depth() == CV_8U) {
        alpha.convertTo(out, CV_16U, 257.0);
    } else if (bits == 8 && alpha.depth() == CV_16U) {
        alpha.convertTo(out, CV_8U, 1.0 / 257.0);
    } else {
        out = alpha;
    }
    return out;
}

// Whether the TIFF file's extra sample is marked as unassociated alpha, as libtiff reads it.
bool marks_unassociated_alpha(const std::string& path) {
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    if (!tif) return false;
    std::uint16_t count = 0;
    std::uint16_t* kinds = nullptr;
    // `kinds` points into memory that libtiff owns, so it is examined before the file is closed.
    const bool marked = TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &count, &kinds) == 1 &&
                        count == 1 && kinds[0] == EXTRASAMPLE_UNASSALPHA;
    TIFFClose(tif);
    return marked;
}

// Runs the command-line program as a separate process and writes its inputs with the encoders
// above, so that the tests judge only exit status, error text and output files.
class AlphaMatch : public test::MatchFolderTest {
  protected:
    struct Outcome {
        int status;
        std::string err;
    };
    Outcome run(const std::string& args) const {
        const std::string err_file = path("stderr.txt");
        // Standard output is dropped. The error file is overwritten by each run, so its text is
        // read into the Outcome straight away.
        const std::string cmd =
            std::string(LUMARIX_MATCH_PATH) + " " + args + " >/dev/null 2>" + err_file;
        const int raw = std::system(cmd.c_str());
        const Bytes err = file_bytes(err_file);
        // Anything but a normal exit becomes -1, which matches neither of the statuses the tests
        // expect, 0 and 1.
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, std::string(err.begin(), err.end())};
    }
    // Writes the target `name` of `kind` from the colours of tgt.png and `alpha`.
    void write_input(const std::string& kind, const std::string& name, const RgbImage& rgb,
                     const cv::Mat& alpha) const {
        // `kind` is read in two ways: its start chooses the file format, and "grey" anywhere in it
        // drops the colours to one channel. The "16" in it is only a label; the depth comes from
        // `alpha`.
        const bool grey = kind.find("grey") != std::string::npos;
        const cv::Mat pixels = alpha.empty() ? cv::Mat() : interleave(rgb, alpha, grey);
        if (kind.rfind("png", 0) == 0) {
            put_file(path(name), write_png(pixels));
        } else if (kind.rfind("tiff", 0) == 0) {
            write_tiff(path(name), pixels);
        } else if (kind.rfind("tga", 0) == 0) {
            put_file(path(name), write_tga(pixels));
        } else {
            put_file(path(name), write_bmp(pixels));
        }
    }
};

struct InputCase {
    const char* kind;  // how the target is written
    const char* file;
    int alpha_bits;  // 0: no alpha
};

// Crosses 12 inputs with 7 outputs, 84 runs in all. Each checks the channel count, the warning
// and, where the format holds alpha, every alpha value.
TEST_F(AlphaMatch, AlphaGoesThroughToEveryFormatThatHoldsItToTheBit) {
    const RgbImage colours = veined_rgb(50, 70, 2);
    const InputCase inputs[] = {
        {"png rgba", "t.png", 8},    {"png rgba16", "t.png", 16},  {"png grey", "t.png", 8},
        {"png grey16", "t.png", 16}, {"tiff rgba", "t.tif", 8},    {"tiff rgba16", "t.tif", 16},
        {"tiff grey", "t.tif", 8},   {"tiff grey16", "t.tif", 16}, {"tga rgba", "t.tga", 8},
        {"tga grey", "t.tga", 8},    {"bmp rgba", "t.bmp", 8},     {"none", "tgt.png", 0},
    };
    struct OutputCase {
        const char* name;
        int bits;
        bool holds_alpha;
    };
    const OutputCase outputs[] = {
        {"out.png", 8, true}, {"out.png", 16, true}, {"out.tif", 8, true}, {"out.tif", 16, true},
        {"out.tga", 8, true}, {"out.jpg", 8, false}, {"out.bmp", 8, false}};
    for (const InputCase& in : inputs) {
        cv::Mat alpha;
        // The "none" case writes nothing and uses the folder's tgt.png, which is expected to carry
        // no alpha.
        if (in.alpha_bits) {
            alpha = alpha_pattern(colours.rows(), colours.cols(), in.alpha_bits);
            write_input(in.kind, in.file, colours, alpha);
        }
        for (const OutputCase& out : outputs) {
            SCOPED_TRACE(std::string(in.kind) + " to " + out.name + " at " +
                         std::to_string(out.bits));
            // Output names repeat, also between the two depths; a file left by an earlier run
            // could otherwise pass for the result of one that wrote nothing.
            std::filesystem::remove(path(out.name));
            const Outcome o = run("-r " + path("ref.png") + " " + path(in.file) + " -o " +
                                  path(out.name) + " --bits " + std::to_string(out.bits));
            ASSERT_EQ(o.status, 0) << o.err;
            const ReadBack back = read_back(path(out.name), std::string(out.name) == "out.tga");
            const bool warned = o.err.find("cannot hold an alpha channel") != std::string::npos;
            if (!in.alpha_bits || !out.holds_alpha) {
                EXPECT_EQ(back.channels, 3);
                EXPECT_TRUE(back.alpha.empty());
                // A warning is due only when there was alpha to lose: "png rgba" to out.jpg warns,
                // "none" to out.jpg does not.
                EXPECT_EQ(warned, in.alpha_bits != 0);
                continue;
            }
            EXPECT_FALSE(warned) << o.err;
            // Grey inputs are held to four channels too, so their results carry three colour
            // channels beside the alpha.
            ASSERT_EQ(back.channels, 4);
            const cv::Mat expected = at_bits(alpha, out.bits);
            // cv::norm needs equal types, so this has to stop the test first. It also proves that
            // the file has the depth asked for.
            ASSERT_EQ(back.alpha.type(), expected.type());
            // NORM_INF is the largest single difference, so 0 means that every pixel agrees.
            EXPECT_EQ(cv::norm(back.alpha, expected, cv::NORM_INF), 0.0);
            // The pixel values read by OpenCV do not show how the extra sample is marked, so the
            // tag is checked on its own.
            if (std::string(out.name) == "out.tif") {
                EXPECT_TRUE(marks_unassociated_alpha(path(out.name)));
            }
        }
    }
}

TEST_F(AlphaMatch, TheWarningForAFormatWithoutAlphaIsOneLine) {
    const RgbImage colours = veined_rgb(50, 70, 2);
    write_input("png rgba", "t.png", colours, alpha_pattern(50, 70, 8));
    for (const char* name : {"out.jpg", "out.bmp"}) {
        const Outcome o = run("-r " + path("ref.png") + " " + path("t.png") + " -o " + path(name));
        ASSERT_EQ(o.status, 0) << o.err;
        // One newline in the whole error output, together with the prefix check below, means that
        // the warning is all the program said.
        EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
        EXPECT_NE(o.err.find("lumarix-match: warning: " + path("t.png")), std::string::npos)
            << o.err;
    }
}

// The colours of a written PNG.
cv::Mat colours_of(const std::string& file) {
    cv::Mat pixels = cv::imread(file, cv::IMREAD_COLOR);
    return pixels;
}

// Compares three runs per case and method: transparency given by alpha, the same areas given by
// masks over opaque images, and the opaque images with no mask. The first two must agree exactly,
// and the third must differ.
TEST_F(AlphaMatch, TransparentPixelsTakeNoPartInEitherImagesStatistics) {
    // Wild colours where the image is transparent: a block of pure green and magenta.
    const auto wild = [](const RgbImage& image) {
        cv::Mat m = image.mat().clone();
        // The block is the upper half of the left third: rows 0 to 24 and columns 0 to 22 of the
        // 70 by 50 target. alpha_of clears the same rectangle, and the two have to stay in step.
        for (int y = 0; y < m.rows / 2; ++y) {
            for (int x = 0; x < m.cols / 3; ++x) {
                m.at<cv::Vec3b>(y, x) = (x + y) % 2 ? cv::Vec3b(0, 255, 0) : cv::Vec3b(255, 0, 255);
            }
        }
        return RgbImage::adopt(std::move(m));
    };
    const auto alpha_of = [](int rows, int cols) {
        // The rest is 200 rather than 255, so the test also shows that partly transparent pixels
        // count in full.
        cv::Mat alpha(rows, cols, CV_8UC1, cv::Scalar(200));
        alpha(cv::Rect(0, 0, cols / 3, rows / 2)).setTo(0);
        return alpha;
    };
    const RgbImage ref = wild(veined_rgb(60, 80, 1));
    const RgbImage tgt = wild(veined_rgb(50, 70, 2));
    const cv::Mat ref_alpha = alpha_of(60, 80), tgt_alpha = alpha_of(50, 70);
    write(path("ref_opaque.png"), ref);
    write(path("tgt_opaque.png"), tgt);
    write_input("png rgba", "ref_alpha.png", ref, ref_alpha);
    write_input("png rgba", "tgt_alpha.png", tgt, tgt_alpha);
    // The masks that stand for the alphas, and one more for the target to combine with its own.
    cv::Mat ref_mask = ref_alpha.clone(), tgt_mask = tgt_alpha.clone();
    // Every alpha above 0 becomes 255 in the mask, so 200 turns into 255 and 0 stays 0.
    ref_mask.setTo(255, ref_alpha != 0);
    tgt_mask.setTo(255, tgt_alpha != 0);
    ASSERT_TRUE(cv::imwrite(path("ref_mask.png"), ref_mask));
    ASSERT_TRUE(cv::imwrite(path("tgt_mask.png"), tgt_mask));
    cv::Mat lower(50, 70, CV_8UC1, cv::Scalar(0));
    // Rows 20 to 49 are chosen, which overlaps the transparent block in rows 20 to 24. Neither the
    // mask nor the alpha alone thus gives the right selection.
    lower(cv::Rect(0, 20, 70, 30)).setTo(255);
    ASSERT_TRUE(cv::imwrite(path("lower.png"), lower));
    cv::Mat both;
    // The third case expects the program to use the intersection of the given mask and the
    // target's own alpha, which is worked out here.
    cv::bitwise_and(lower, tgt_mask, both);
    ASSERT_TRUE(cv::imwrite(path("both.png"), both));

    // Two argument lists that have to lead to the same colours.
    struct Case {
        const char* what;
        std::string with_alpha, with_masks;
    };
    const std::string opaque_t = " " + path("tgt_opaque.png");
    const std::string opaque_r = "-r " + path("ref_opaque.png");
    const Case cases[] = {
        {"target", opaque_r + " " + path("tgt_alpha.png"),
         opaque_r + opaque_t + " --target-mask " + path("tgt_mask.png")},
        {"reference", "-r " + path("ref_alpha.png") + opaque_t,
         opaque_r + opaque_t + " --reference-mask " + path("ref_mask.png")},
        {"both, with a target mask",
         "-r " + path("ref_alpha.png") + " " + path("tgt_alpha.png") + " --target-mask " +
             path("lower.png"),
         opaque_r + opaque_t + " --reference-mask " + path("ref_mask.png") + " --target-mask " +
             path("both.png")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* method : {"mean-deviation", "histogram"}) {
            SCOPED_TRACE(method);
            const std::string tail = std::string(" --method ") + method + " -o ";
            ASSERT_EQ(run(c.with_alpha + tail + path("a.png")).status, 0);
            ASSERT_EQ(run(c.with_masks + tail + path("m.png")).status, 0);
            // The control run, with nothing left out. Without it the test would also pass if alpha
            // and masks were both ignored, as the first two results would then be equal as well.
            ASSERT_EQ(run(opaque_r + opaque_t + tail + path("o.png")).status, 0);
            const cv::Mat a = colours_of(path("a.png")), m = colours_of(path("m.png")),
                          all = colours_of(path("o.png"));
            EXPECT_EQ(cv::norm(a, m, cv::NORM_INF), 0.0);
            // The wild colours would have moved the result had they counted.
            EXPECT_GT(cv::norm(a, all, cv::NORM_INF), 8.0);
        }
    }
}

// An R,G,B PNG whose tRNS chunk makes one colour transparent, by libpng.
Bytes write_keyed_png(const RgbImage& rgb, cv::Vec3b key) {
    // The braces zero the fields for palette and grey images, which an R,G,B key does not use.
    png_color_16 transparent{};
    transparent.red = key[0];
    transparent.green = key[1];
    transparent.blue = key[2];
    return png_by_libpng(rgb.mat(), PNG_COLOR_TYPE_RGB, &transparent);
}

// A colour made transparent by a tRNS chunk is alpha as any other: a plain R,G,B PNG target
// that carries one keeps it in its PNG result and leaves its keyed pixels out, as a mask would.
TEST_F(AlphaMatch, AColourKeyedTransparentIsAlphaToo) {
    const cv::Vec3b key(0, 255, 0);
    cv::Mat pixels = veined_rgb(50, 70, 2).mat().clone();
    // Fills 25 columns by 20 rows with the key. The comparison with the mask at the end holds only
    // if no pixel outside the block has exactly this colour.
    pixels(cv::Rect(0, 0, 25, 20)).setTo(cv::Scalar(key[0], key[1], key[2]));
    const RgbImage tgt = RgbImage::adopt(std::move(pixels));
    write(path("ref.png"), veined_rgb(60, 80, 1));
    write(path("tgt_plain.png"), tgt);
    // The same pixels as tgt_plain.png; the tRNS chunk is the only thing that sets the keyed
    // file's image apart.
    put_file(path("tgt_keyed.png"), write_keyed_png(tgt, key));
    cv::Mat mask(50, 70, CV_8UC1, cv::Scalar(255));
    mask(cv::Rect(0, 0, 25, 20)).setTo(0);
    ASSERT_TRUE(cv::imwrite(path("mask.png"), mask));

    const std::string ref = "-r " + path("ref.png") + " ";
    ASSERT_EQ(run(ref + path("tgt_keyed.png") + " -o " + path("k.png")).status, 0);
    ASSERT_EQ(run(ref + path("tgt_plain.png") + " --target-mask " + path("mask.png") + " -o " +
                  path("m.png"))
                  .status,
              0);
    const cv::Mat keyed = cv::imread(path("k.png"), cv::IMREAD_UNCHANGED);
    // The input stores three channels, so a fourth in the result can only stem from the key.
    ASSERT_EQ(keyed.channels(), 4);
    cv::Mat alpha;
    cv::extractChannel(keyed, alpha, 3);
    // A key makes a pixel either fully transparent or fully opaque, so the alpha must equal the 0
    // and 255 mask itself.
    EXPECT_EQ(cv::norm(alpha, mask, cv::NORM_INF), 0.0);
    EXPECT_EQ(cv::norm(colours_of(path("k.png")), colours_of(path("m.png")), cv::NORM_INF), 0.0);
}

TEST_F(AlphaMatch, AnImageWhollyTransparentIsRefusedWithItsReason) {
    const RgbImage colours = veined_rgb(50, 70, 2);
    // The colours are ordinary and only the alpha is 0 throughout, so a refusal can come only from
    // the transparency. The same file serves as the target and then as the reference.
    write_input("png rgba", "clear.png", colours, cv::Mat(50, 70, CV_8UC1, cv::Scalar(0)));
    const struct {
        const char* what;
        std::string args;
    } cases[] = {
        {"target", "-r " + path("ref.png") + " " + path("clear.png")},
        {"reference", "-r " + path("clear.png") + " " + path("tgt.png")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome o = run(c.args + " -o " + path("out.png"));
        EXPECT_EQ(o.status, 1);
        // The message has to name the transparent file, which shows that the program blames the
        // right one of its two inputs.
        EXPECT_NE(o.err.find(path("clear.png") + ": every pixel of the image is transparent"),
                  std::string::npos)
            << o.err;
        // A refused run must leave no output file behind, not even an empty one.
        EXPECT_FALSE(std::filesystem::exists(path("out.png")));
    }
}

}  // namespace
}  // namespace lumarix
