// Writes the fuzzers' seed corpus into the folder given: a small file of each kind and
// variant that the decoders take.
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <lcms2.h>

#include "colour/icc_profiles.hpp"
#include "export/image_encoding.hpp"
#include "export/pixel_rows.hpp"
#include "export/png_encoder.hpp"
#include "export/profile_embedding.hpp"
#include "export/tiff_encoder.hpp"
#include "looks/look_file.hpp"
#include "tests/export/jpeg_fixture.hpp"
#include "tests/export/png_fixture.hpp"
#include "tests/export/tga_fixture.hpp"
#include "tests/export/tiff_fixture.hpp"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using lumarix::test::TgaKind;

// A BMP of 32 bits, B,G,R,A with the 40-byte header, whose fourth byte stb_image reads as alpha.
Bytes bmp_with_alpha(const cv::Mat& bgra) {
    // Appends the low n bytes of v, lowest byte first, as BMP stores its numbers: put(out, 54, 4)
    // adds 54, 0, 0, 0.
    const auto put = [](Bytes& out, std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    // Four bytes a pixel make each row a multiple of four bytes long, so the rows need no padding
    // and the pixel block is exactly this long.
    const auto pixel_bytes = static_cast<std::uint32_t>(bgra.total() * 4);
    Bytes out = {'B', 'M'};
    // The first three values complete the 14-byte file header begun by 'B', 'M'; the other eleven
    // are the 40-byte header, hence the pixels at 14 + 40 = 54. The order and the widths are the
    // format itself, so a value moved or given another size shifts all that follows. For the 16 by
    // 12 image that main passes, the pixels take 768 bytes and the file size field says 822.
    for (const auto& [value, size] : {std::pair<std::uint32_t, int>{54 + pixel_bytes, 4},
                                      {0, 4},
                                      {54, 4},
                                      {40, 4},
                                      {static_cast<std::uint32_t>(bgra.cols), 4},
                                      {static_cast<std::uint32_t>(bgra.rows), 4},
                                      {1, 2},
                                      {32, 2},
                                      {0, 4},
                                      {pixel_bytes, 4},
                                      {2835, 4},
                                      {2835, 4},
                                      {0, 4},
                                      {0, 4}}) {
        put(out, value, size);
    }
    // A positive height in the header means that the bottom row is stored first, so the rows are
    // written from the last to the first.
    for (int y = bgra.rows - 1; y >= 0; --y) {
        const std::uint8_t* row = bgra.ptr<std::uint8_t>(y);
        out.insert(out.end(), row, row + bgra.cols * 4);
    }
    return out;
}

// Replaces a file of the same name, so each seed needs a name of its own. Binary mode keeps the
// bytes from being changed at line ends.
void save(const fs::path& folder, const std::string& name, const Bytes& bytes) {
    std::ofstream out(folder / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// imencode picks the format by the extension, which includes its dot, and takes colour images as
// B,G,R. The params are pairs of an IMWRITE_ id and its value.
Bytes encode(const cv::Mat& m, const char* ext, const std::vector<int>& params = {}) {
    Bytes bytes;
    cv::imencode(ext, m, bytes, params);
    return bytes;
}

// Builds an APP1 segment that holds one big-endian EXIF directory with the orientation tag 0x0112
// as its one entry. The length 34 counts its own two bytes and the 32 after them: 6 of "Exif" with
// two zeros, 8 of TIFF header, 2 of entry count, 12 of entry and 4 for no next directory. An entry
// added here must change both the length and the count.
Bytes with_exif_orientation(const Bytes& jpeg, std::uint8_t orientation) {
    const Bytes exif = {0xff, 0xe1, 0, 34, 'E', 'x',         'i', 'f', 0, 0,    'M', 'M',
                        0,    42,   0, 0,  0,   8,           0,   1,   1, 0x12, 0,   3,
                        0,    0,    0, 1,  0,   orientation, 0,   0,   0, 0,    0,   0};
    // The first two bytes of a JPEG are its start marker, which must stay first; the new segment
    // goes between it and whatever the encoder wrote next. The input must hold at least those two
    // bytes.
    Bytes out(jpeg.begin(), jpeg.begin() + 2);
    out.insert(out.end(), exif.begin(), exif.end());
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

// A PNG chunk is the length of its body, a type of four letters, the body and a CRC, with both
// numbers high byte first. `type` must point to at least four characters.
void append_chunk(Bytes& png, const char* type, const Bytes& body) {
    const auto length = static_cast<std::uint32_t>(body.size());
    for (int shift = 24; shift >= 0; shift -= 8)
        png.push_back(static_cast<std::uint8_t>(length >> shift));
    // Taken after the length is written, because the CRC covers the type and the body but not the
    // length.
    const std::size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), body.begin(), body.end());
    const uLong crc = crc32(0, png.data() + start, static_cast<uInt>(png.size() - start));
    for (int shift = 24; shift >= 0; shift -= 8)
        png.push_back(static_cast<std::uint8_t>(crc >> shift));
}

// A PNG of 8-bit R,G,B rows, unfiltered, whose zlib stream is flushed every `rows_per_chunk`
// rows, each piece in its own IDAT, so that it is inflated in parts.
Bytes flushed_png(const cv::Mat& rgb, int rows_per_chunk) {
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    const auto w = static_cast<std::uint32_t>(rgb.cols), h = static_cast<std::uint32_t>(rgb.rows);
    // The 13 bytes of IHDR: width and height high byte first, then 8 bits a sample, colour type 2
    // for R,G,B, and zeros for the standard compression and filtering and for no interlacing.
    append_chunk(png, "IHDR",
                 {static_cast<std::uint8_t>(w >> 24), static_cast<std::uint8_t>(w >> 16),
                  static_cast<std::uint8_t>(w >> 8), static_cast<std::uint8_t>(w),
                  static_cast<std::uint8_t>(h >> 24), static_cast<std::uint8_t>(h >> 16),
                  static_cast<std::uint8_t>(h >> 8), static_cast<std::uint8_t>(h), 8, 2, 0, 0, 0});
    // The zeroed struct leaves the allocator pointers null, which tells zlib to use its own;
    // deflateInit reads them, so the struct must be cleared first.
    z_stream z{};
    deflateInit(&z, 6);
    // A row is its filter byte and then three bytes a pixel, 193 bytes for 64 columns. The 65536
    // bytes of `out` are far more than one row needs, so a single deflate call for each row has
    // room for its output.
    Bytes row(static_cast<std::size_t>(rgb.cols) * 3 + 1), out(1 << 16);
    for (int y = 0; y < rgb.rows; ++y) {
        row[0] = static_cast<std::uint8_t>(y % 5);  // every filter type in turn
        // The samples are copied as they are, whatever filter the byte before them names. A
        // decoder undoes that filter, so the rows where y % 5 is not 0 can decode to other pixels
        // than those of `rgb`.
        std::memcpy(row.data() + 1, rgb.ptr(y), row.size() - 1);
        z.next_in = row.data();
        z.avail_in = static_cast<uInt>(row.size());
        const bool last = y + 1 == rgb.rows;
        // A sync flush pushes out all input so far at a byte boundary without ending the stream;
        // only the last row may finish it. With 40 rows and 8 rows a chunk, rows 7, 15, 23 and 31
        // flush and row 39 finishes, since `last` is tested first.
        const int flush =
            last ? Z_FINISH : ((y + 1) % rows_per_chunk == 0 ? Z_SYNC_FLUSH : Z_NO_FLUSH);
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        deflate(&z, flush);
        // avail_out is the room deflate left unused, so the piece ends that many bytes before the
        // end of the buffer.
        const Bytes piece(out.begin(), out.end() - z.avail_out);
        // Even without a flush, deflate may hand out bytes. They must be kept in order too, as the
        // IDAT bodies joined together are one zlib stream.
        if (flush != Z_NO_FLUSH || !piece.empty()) append_chunk(png, "IDAT", piece);
    }
    deflateEnd(&z);
    append_chunk(png, "IEND", {});
    return png;
}

// Takes over the profile and closes it, so a caller must not use or close the handle afterwards.
// The first call, without a buffer, only asks for the size; the second fills the bytes.
Bytes saved(cmsHPROFILE h) {
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(h, nullptr, &size);
    Bytes bytes(size);
    cmsSaveProfileToMem(h, bytes.data(), &size);
    cmsCloseProfile(h);
    return bytes;
}

Bytes working(lumarix::Profile p) {
    const auto icc = lumarix::working_profile_icc(p);
    return {icc.begin(), icc.end()};
}

// An abstract profile whose A2B0 is a lookup table: 'mft2' in version 2, 'mAB ' in version 4.
Bytes lut_profile(double version) {
    cmsHPROFILE h = cmsCreateProfilePlaceholder(nullptr);
    // The version has to be set before the tag is written, since Little CMS chooses the type of
    // the lookup table by it.
    cmsSetProfileVersion(h, version);
    cmsSetDeviceClass(h, cmsSigAbstractClass);
    cmsSetColorSpace(h, cmsSigLabData);
    cmsSetPCS(h, cmsSigLabData);
    cmsPipeline* lut = cmsPipelineAlloc(nullptr, 3, 3);
    // Null curves stand for identity curves, and a null table leaves the lookup table at zeros: 5
    // grid points on each of 3 inputs with 3 outputs, 375 values. The pipeline owns the stages put
    // into it.
    cmsPipelineInsertStage(lut, cmsAT_END, cmsStageAllocToneCurves(nullptr, 3, nullptr));
    cmsPipelineInsertStage(lut, cmsAT_END, cmsStageAllocCLut16bit(nullptr, 5, 3, 3, nullptr));
    cmsPipelineInsertStage(lut, cmsAT_END, cmsStageAllocToneCurves(nullptr, 3, nullptr));
    cmsWriteTag(h, cmsSigAToB0Tag, lut);
    // cmsWriteTag keeps a copy of its own, so the pipeline is freed here, and its stages with it,
    // before the profile is saved.
    cmsPipelineFree(lut);
    return saved(h);
}

lumarix::PngChunk iccp(const Bytes& icc) {
    // compressBound gives the most that the packed bytes can take; compress2 then lowers `size` to
    // what it wrote, and only that many bytes go into the chunk.
    uLongf size = compressBound(static_cast<uLong>(icc.size()));
    Bytes packed(size);
    compress2(packed.data(), &size, icc.data(), static_cast<uLong>(icc.size()), 9);
    // The body of iCCP opens with the profile's name, a zero that ends it and a zero for the zlib
    // method; the packed profile must follow directly.
    lumarix::PngChunk chunk{{'i', 'C', 'C', 'P'}, {'s', 'e', 'e', 'd', 0, 0}};
    chunk.data.insert(chunk.data.end(), packed.begin(), packed.begin() + static_cast<long>(size));
    return chunk;
}

// Files that carry profiles, and the profiles alone (for the profile fuzzer).
void save_profile_seeds(const fs::path& folder, const lumarix::RgbImage& image) {
    using lumarix::Profile;
    const lumarix::PixelRows rows = lumarix::rows_of(image.mat());
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 2.2);
    const Bytes grey = saved(cmsCreateGrayProfile(cmsD50_xyY(), gamma));
    cmsFreeToneCurve(gamma);
    // The order ties this array to `names` and to the seeds below, which take entries 0, 1 and 2
    // by index. A profile added here needs its name at the same place and a higher loop bound.
    const Bytes profiles[] = {working(Profile::sRGB),     working(Profile::AdobeRGB),
                              working(Profile::ProPhoto), grey,
                              lut_profile(2.1),           lut_profile(4.3)};
    const char* names[] = {"srgb", "adobe", "prophoto", "grey", "lut2", "lut4"};
    for (int i = 0; i < 6; ++i) save(folder, std::string(names[i]) + ".icc", profiles[i]);
    save(folder, "iccp.png", lumarix::encode_png(rows, 1, {{iccp(profiles[1])}}));
    save(folder, "srgb-chunk.png",
         lumarix::encode_png(rows, 1, lumarix::png_profile_chunks(Profile::sRGB)));
    std::vector<lumarix::PngChunk> gamma_chrm = lumarix::png_profile_chunks(Profile::sRGB);
    // Drops a chunk by its position, not its type, so what stays depends on the order in which
    // png_profile_chunks lists them; the list must not be empty.
    gamma_chrm.erase(gamma_chrm.begin());
    save(folder, "gama-chrm.png", lumarix::encode_png(rows, 1, gamma_chrm));
    const Bytes jpeg = lumarix::encode_8bit(image, lumarix::FileType::JPEG, 90);
    save(folder, "profile.jpg", lumarix::with_jpeg_icc(jpeg, profiles[2]));
    save(folder, "profile.tif", lumarix::encode_tiff(rows, 1, profiles[0]));
}

}  // namespace

// The forms of JPEG our reader takes, from libjpeg directly: the sampling, coding and colour
// kinds OpenCV's encoder does not write, restart markers, and a little-endian EXIF turn; 60
// rows tall.
void save_jpeg_seeds(const fs::path& folder, const cv::Mat& small_rgb, const cv::Mat& small_grey) {
    using lumarix::test::encode_jpeg;
    // Several rows of blocks, so that the decoding in bands has bands to make.
    cv::Mat rgb, grey;
    // Five copies one below the other turn the 12 rows into 60, with the width unchanged.
    cv::repeat(small_rgb, 5, 1, rgb);
    cv::repeat(small_grey, 5, 1, grey);
    cv::Mat cmyk(rgb.rows, rgb.cols, CV_8UC4);
    // The pairs count channels across all inputs: 0 to 2 are those of `rgb` and 3 is the one of
    // `grey`, which becomes the fourth ink. mixChannels does not allocate its output, so `cmyk` is
    // made at full size first.
    cv::mixChannels(std::vector<cv::Mat>{rgb, grey}, std::vector<cv::Mat>{cmyk},
                    {0, 0, 1, 1, 2, 2, 3, 3});
    save(folder, "sampled-422.jpg", encode_jpeg(rgb, {.h = 2, .v = 1}));
    save(folder, "sampled-444.jpg", encode_jpeg(rgb, {.h = 1, .v = 1}));
    save(folder, "restarts.jpg", encode_jpeg(rgb, {.restart_rows = 1}));
    save(folder, "restarts-progressive.jpg",
         encode_jpeg(rgb, {.progressive = true, .restart_rows = 1}));
    save(folder, "arithmetic.jpg", encode_jpeg(rgb, {.arithmetic = true}));
    save(folder, "arithmetic-progressive.jpg",
         encode_jpeg(rgb, {.progressive = true, .arithmetic = true}));
    save(folder, "grey.jpg", encode_jpeg(grey));
    save(folder, "grey-progressive.jpg", encode_jpeg(grey, {.progressive = true}));
    save(folder, "cmyk.jpg", encode_jpeg(cmyk, {.h = 1, .v = 1}));
    save(folder, "ycck.jpg", encode_jpeg(cmyk, {.ycck = true}));
    const Bytes plain = encode_jpeg(rgb);
    const Bytes exif = {0xff, 0xe1, 0, 34,   'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0,
                        0,    1,    0, 0x12, 1,   3,   0,   1,   0, 0, 0,   5,   0,  0, 0, 0, 0};
    Bytes turned(plain.begin(), plain.begin() + 2);
    turned.insert(turned.end(), exif.begin(), exif.end());
    turned.insert(turned.end(), plain.begin() + 2, plain.end());
    save(folder, "rotated-little-endian.jpg", turned);
}

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const fs::path folder = argv[1];
    fs::create_directories(folder);

    cv::Mat bgr(12, 16, CV_8UC3);
    // The upper bound is not included, so the values are 0 to 255. OpenCV's default generator
    // starts from a fixed state, so these pixels are the same on each run.
    cv::randu(bgr, 0, 256);
    bgr(cv::Rect(0, 0, 8, 6)).setTo(cv::Scalar(10, 200, 30));
    cv::Mat grey, bgra, deep;
    cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
    cv::cvtColor(bgr, bgra, cv::COLOR_BGR2BGRA);
    // 257 spreads 8 bits over the whole 16-bit range: 255 becomes 65535, and 200 becomes 51400,
    // which is 0xC8C8.
    bgr.convertTo(deep, CV_16U, 257);

    save(folder, "rgb.png", encode(bgr, ".png"));
    save(folder, "grey.png", encode(grey, ".png"));
    save(folder, "alpha.png", encode(bgra, ".png"));
    save(folder, "deep.png", encode(deep, ".png"));
    save(folder, "baseline.jpg", encode(bgr, ".jpg"));
    save(folder, "progressive.jpg", encode(bgr, ".jpg", {cv::IMWRITE_JPEG_PROGRESSIVE, 1}));
    // Orientation 6 asks for a quarter turn, so a reader that honours it gives 12 by 16 from the
    // stored 16 by 12.
    save(folder, "rotated.jpg", with_exif_orientation(encode(bgr, ".jpg"), 6));
    save(folder, "rgb.tif", encode(bgr, ".tif"));
    save(folder, "deflate.tif", encode(bgr, ".tif", {cv::IMWRITE_TIFF_COMPRESSION, 8}));
    save(folder, "deep.tif", encode(deep, ".tif"));
    save(folder, "alpha.tif", encode(bgra, ".tif"));
    // The kinds that our PNG and TIFF readers take, and some they leave to OpenCV.
    using lumarix::test::PngKind;
    for (const PngKind& kind :
         {PngKind{0, 1, 17, 5}, PngKind{0, 16, 9, 4}, PngKind{3, 4, 11, 6, 0xf8, false, true, 5},
          PngKind{4, 8, 7, 3}, PngKind{6, 16, 5, 5}, PngKind{2, 8, 9, 9, 0xf8, true}}) {
        save(folder, kind.name() + ".png", lumarix::test::make_png(kind));
    }
    cv::Mat wide(40, 64, CV_8UC3);
    cv::randu(wide, 0, 256);
    save(folder, "flushed.png", flushed_png(wide, 8));
    using lumarix::test::TiffKind;
    for (const TiffKind& kind :
         {TiffKind{false, 8, 2, 5, 2}, TiffKind{true, 16, -1, 8, 2, 9, 7, 3},
          TiffKind{false, 8, -1, 8, 1, 37, 29, 0, 16},
          TiffKind{false, 8, -1, 32946, 1, 13, 11, 4, 0, 3}, TiffKind{false, 32, -1, 8}}) {
        save(folder, kind.name() + ".tif", lumarix::test::make_tiff(kind));
    }
    save(folder, "rgb.bmp", encode(bgr, ".bmp"));
    save(folder, "grey.bmp", encode(grey, ".bmp"));
    save(folder, "alpha.bmp", bmp_with_alpha(bgra));

    cv::Mat rgb;
    cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
    save_jpeg_seeds(folder, rgb, grey);
    // A few colours only, so that the colour-mapped variants can hold them.
    rgb = rgb / 64 * 64;
    // The move hands over the pixels, so `rgb` must not be used below; the JPEG seeds, which need
    // it, are written before.
    const lumarix::RgbImage image = lumarix::RgbImage::adopt(std::move(rgb));
    for (TgaKind kind : {TgaKind::TrueColour24, TgaKind::TrueColour32, TgaKind::Grey8,
                         TgaKind::Mapped24, TgaKind::Mapped32}) {
        for (bool rle : {false, true}) {
            // One flag sets both fields, so just two of their four combinations are written for
            // each kind, ten files in all.
            const lumarix::test::TgaVariant variant{kind, rle, rle};
            save(folder, variant.name() + ".tga", lumarix::test::make_tga(image, variant));
        }
    }
    // Looks of each method's settings, for the look reader.
    lumarix::MatchParams params;
    for (lumarix::MatchMethod method :
         {lumarix::MatchMethod::mean_deviation, lumarix::MatchMethod::histogram,
          lumarix::MatchMethod::linear}) {
        // Only the method changes from one look to the next; the other settings stay at their
        // defaults. The method's number goes into the file name and keeps the three apart.
        params.method = method;
        const std::string text = lumarix::look_json(lumarix::make_look(image, params, 1));
        save(folder, "look" + std::to_string(static_cast<int>(method)) + ".lumalook",
             Bytes(text.begin(), text.end()));
    }
    save_profile_seeds(folder, image);
    return 0;
}
