/*
 * Checks that encoded images turn into 8-bit RGB pixels, and that input which cannot or should not
 * be decoded ends in an ImageDecodeError with a telling message. Helpers build the input in
 * memory, either with OpenCV's encoders or byte by byte, and hand it to decode_image_bytes; tests
 * about paths go through decode_image_file and a temporary folder. Most refusals are read through
 * error_of, where an empty string means the decode succeeded. The limit tests pair small files
 * whose headers claim large sizes with cases exactly on a limit, and the damage tests cut or
 * overwrite sound files and accept either an error or a whole image.
 */
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "export/decode_error.hpp"
#include "export/decode_limits.hpp"
#include "export/formats.hpp"
#include "export/image_decoding.hpp"
#include "export/image_header.hpp"
#include "export/image_writing.hpp"
#include "tests/export/tga_fixture.hpp"
#include "tests/support/test_support.hpp"

namespace lumarix {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using test::pattern_image;
using test::TempFolder;
using test::write_bytes;

// The extension picks OpenCV's encoder, which takes colour in B,G,R order, so an RgbImage has to
// pass through bgr_of first. A failed encoding is recorded but does not stop the calling test.
Bytes encode(const cv::Mat& bgr_or_grey, const char* ext, const std::vector<int>& params = {}) {
    Bytes bytes;
    EXPECT_TRUE(cv::imencode(ext, bgr_or_grey, bytes, params));
    return bytes;
}

// Swaps red and blue into a new matrix and leaves the image as it was. Without the swap, the
// lossless round trips below would compare images with exchanged channels.
cv::Mat bgr_of(const RgbImage& image) {
    cv::Mat bgr;
    cv::cvtColor(image.mat(), bgr, cv::COLOR_RGB2BGR);
    return bgr;
}

// Only ImageDecodeError is turned into text. Another exception type passes through and fails the
// test that called this, so a test expecting a message also checks the type of the error.
std::string error_of(const Bytes& bytes, const DecodeLimits& limits = {}) {
    try {
        decode_image_bytes(bytes, limits);
    } catch (const ImageDecodeError& e) {
        return e.what();
    }
    return "";
}

TEST(ImageDecoding, GreyIsRepeatedInThreeChannels) {
    cv::Mat grey(5, 7, CV_8UC1);
    // A freshly created matrix has no gaps between rows, so the 35 pixels can be filled as one
    // run. The largest value is 34 * 7 = 238, which fits a byte without wrapping.
    for (int i = 0; i < 35; ++i) grey.data[i] = static_cast<std::uint8_t>(i * 7);
    for (const char* ext : {".png", ".tif", ".bmp"}) {
        const RgbImage decoded = decode_image_bytes(encode(grey, ext));
        ASSERT_EQ(decoded.rows(), 5) << ext;
        ASSERT_EQ(decoded.cols(), 7) << ext;
        for (int i = 0; i < 35; ++i) {
            // Turns the running index into a row and a column of three bytes each: i = 9 is row 1,
            // column 2, so its pixel starts at byte 6 of that row.
            const std::uint8_t* p = decoded.row(i / 7) + (i % 7) * 3;
            EXPECT_TRUE(p[0] == grey.data[i] && p[1] == grey.data[i] && p[2] == grey.data[i])
                << ext << " pixel " << i;
        }
    }
}

TEST(ImageDecoding, AlphaIsDroppedAndColoursKeptAsStored) {
    const RgbImage colours = pattern_image(6, 4);
    cv::Mat bgra;
    cv::cvtColor(bgr_of(colours), bgra, cv::COLOR_BGR2BGRA);
    for (int y = 0; y < 4; ++y) {
        // Alpha runs from 0 in the first column to 200 in the last. Blending with a background or
        // multiplying by alpha would change the colours, most of all where alpha is 0, and the
        // comparison would fail.
        for (int x = 0; x < 6; ++x) bgra.at<cv::Vec4b>(y, x)[3] = static_cast<std::uint8_t>(x * 40);
    }
    for (const char* ext : {".png", ".tif"}) {
        EXPECT_TRUE(decode_image_bytes(encode(bgra, ext)) == colours) << ext;
    }
}

TEST(ImageDecoding, SixteenBitSamplesAreReducedAsOpenCvReducesThem) {
    TempFolder folder;
    cv::Mat deep(4, 9, CV_16UC3);
    for (int i = 0; i < 4 * 9 * 3; ++i) {
        // The cast wraps on purpose, which spreads the samples over the whole 16-bit range: i = 34
        // gives 65659, stored as 123.
        reinterpret_cast<std::uint16_t*>(deep.data)[i] = static_cast<std::uint16_t>(i * 1931 + 5);
    }
    for (const char* ext : {".png", ".tif"}) {
        const fs::path path = folder.path() / (std::string("deep") + ext);
        write_bytes(path, encode(deep, ext));
        const RgbImage decoded = decode_image_file(path);
        cv::Mat reference;
        // IMREAD_COLOR makes OpenCV reduce the file to 8 bits itself, so the decoder is held to
        // the same rounding, whichever way that goes.
        cv::cvtColor(cv::imread(path.string(), cv::IMREAD_COLOR), reference, cv::COLOR_BGR2RGB);
        EXPECT_TRUE(decoded == RgbImage::adopt(std::move(reference))) << ext;
        // And each value is the 16-bit one brought to 8 bits.
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 9; ++x) {
                for (int c = 0; c < 3; ++c) {
                    // The source is B,G,R and the result R,G,B, hence 2 - c. Dividing by 257 maps
                    // 65535 to 255. The tolerance of 1 allows for reduction by dropping the low
                    // byte: 1936 rounds to 8 here, but its high byte is 7.
                    const int high = deep.at<cv::Vec3w>(y, x)[2 - c] / 257.0 + 0.5;
                    EXPECT_NEAR(decoded.row(y)[x * 3 + c], high, 1) << ext;
                }
            }
        }
    }
}

// A JPEG with an EXIF segment giving `orientation`, inserted after the start marker.
Bytes with_exif_orientation(const Bytes& jpeg, int orientation) {
    // The segment length 34 counts itself (2), the Exif mark (6), the TIFF header (8), the entry
    // count (2), one 12-byte entry and the 4-byte offset of a next directory, which is zero. "MM"
    // makes the numbers big-endian, so the orientation sits in the second byte of its 16-bit
    // value. A change to the entry list must be matched in the length.
    const Bytes exif = {
        0xff, 0xe1, 0, 34, 'E', 'x', 'i', 'f', 0, 0,
        'M',  'M',  0, 42, 0,   0,   0,   8,  // TIFF header, first directory at 8
        0,    1,                              // one entry
        0x01, 0x12, 0, 3,  0,   0,   0,   1,   0, static_cast<std::uint8_t>(orientation),
        0,    0,    0, 0,  0,   0};
    Bytes out(jpeg.begin(), jpeg.begin() + 2);
    out.insert(out.end(), exif.begin(), exif.end());
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

TEST(ImageDecoding, JpegIsTurnedByItsExifOrientation) {
    // 32 x 16: the left half red, the right half blue.
    cv::Mat bgr(16, 32, CV_8UC3, cv::Scalar(0, 0, 255));
    bgr(cv::Rect(16, 0, 16, 16)).setTo(cv::Scalar(255, 0, 0));
    const Bytes plain = encode(bgr, ".jpg", {cv::IMWRITE_JPEG_QUALITY, 95});
    // Expected size and sample points after turning. For orientation 6 the stored pixel (x, y)
    // lands at (15 - y, x), so the red centre (8, 8) goes to about (8, 8) and the blue centre (24,
    // 8) to about (8, 24), while width and height change places.
    struct Case {
        int orientation;
        int width, height;
        cv::Point red, blue;  // (x, y) inside each half once turned
    };
    const Case cases[] = {
        {1, 32, 16, {8, 8}, {24, 8}},
        {3, 32, 16, {24, 8}, {8, 8}},  // turned half round
        {6, 16, 32, {8, 8}, {8, 24}},  // turned a quarter clockwise: left comes to the top
        {8, 16, 32, {8, 24}, {8, 8}},  // a quarter anticlockwise: left goes to the bottom
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.orientation);
        const RgbImage decoded = decode_image_bytes(with_exif_orientation(plain, c.orientation));
        // The size is asserted before any pixel is read: with an unturned 32 x 16 image, row 24
        // would lie outside it.
        ASSERT_EQ(decoded.cols(), c.width);
        ASSERT_EQ(decoded.rows(), c.height);
        const std::uint8_t* red = decoded.row(c.red.y) + c.red.x * 3;
        const std::uint8_t* blue = decoded.row(c.blue.y) + c.blue.x * 3;
        // JPEG does not keep colours exactly, so the channels are held to wide bounds, at points
        // well away from the edge between the halves.
        EXPECT_GT(red[0], 200);
        EXPECT_LT(red[2], 60);
        EXPECT_GT(blue[2], 200);
        EXPECT_LT(blue[0], 60);
    }
}

TEST(ImageDecoding, TheKindComesFromTheContentNotTheName) {
    TempFolder folder;
    const RgbImage image = pattern_image(10, 6);
    const fs::path path = folder.path() / "actually-a-png.jpg";
    // PNG is lossless, so the pixels can be compared exactly; JPEG data could not pass this test.
    write_bytes(path, encode(bgr_of(image), ".png"));
    EXPECT_TRUE(decode_image_file(path) == image);
}

TEST(ImageDecoding, NamesInOtherScriptsWork) {
    TempFolder folder;
    const RgbImage image = pattern_image(10, 6);
    for (const char* name : {"мрамор.png", "木目 テクスチャ.tga", "🎨 grain.bmp"}) {
        const fs::path path = folder.path() / name;
        // The three formats are lossless, so exact equality shows that the same file was written
        // and found again under its non-ASCII name.
        save_img(image, path,
                 format_at(path.extension() == ".png"   ? kFormatPng
                           : path.extension() == ".tga" ? kFormatTga
                                                        : kFormatBmp),
                 95);
        EXPECT_TRUE(decode_image_file(path) == image) << name;
    }
}

TEST(ImageDecoding, FileProblemsAreNamed) {
    TempFolder folder;
    // The counterpart of error_of for paths: the error text, or an empty string if the file
    // decoded.
    auto message = [](const fs::path& path) -> std::string {
        try {
            decode_image_file(path);
        } catch (const ImageDecodeError& e) {
            return e.what();
        }
        return "";
    };
    EXPECT_NE(message(folder.path() / "missing.png").find("No such file"), std::string::npos);
    EXPECT_NE(message(folder.path()).find("not a regular file"), std::string::npos);
    write_bytes(folder.path() / "empty.png", {});
    EXPECT_NE(message(folder.path() / "empty.png").find("empty"), std::string::npos);
    write_bytes(folder.path() / "text.png", {'h', 'e', 'l', 'l', 'o', '\n'});
    // Only the presence of some message is required here; the exact wording for unknown content is
    // checked in OnlyTheOfferedKindsAreDecoded.
    EXPECT_NE(message(folder.path() / "text.png"), "");
}

// A Unix socket bound at `path`, closed again; the socket file stays.
bool make_socket_file(const fs::path& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string name = path.string();
    if (name.size() >= sizeof address.sun_path) return false;
    // The structure was zeroed and the name is shorter than sun_path, so the copied path still
    // ends in a zero byte.
    std::copy(name.begin(), name.end(), address.sun_path);
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

// Nothing but a regular file is opened: a FIFO with no writer would keep open() waiting for
// ever, and a device acts on being opened.
TEST(ImageDecoding, OnlyRegularFilesAreRead) {
    TempFolder folder;
    const fs::path fifo = folder.path() / "fifo.png";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path socket = folder.path() / "socket.png";
    ASSERT_TRUE(make_socket_file(socket));
    // The link is judged by what it points to, so its expected kind is a FIFO and not a link.
    const fs::path link = folder.path() / "link-to-fifo.png";
    fs::create_symlink(fifo, link);
    struct Case {
        fs::path path;
        std::string kind;
    };
    std::vector<Case> cases = {
        {fifo, "a FIFO"}, {socket, "a socket"}, {link, "a FIFO"}, {folder.path(), "a folder"}};
    // A copy of /dev/zero, which would read for ever, needs the right to make device nodes.
    const fs::path device = folder.path() / "zero.png";
    // Without the right to make the node, this case is left out with a note and the other four
    // still run.
    if (::mknod(device.c_str(), S_IFCHR | 0600, makedev(1, 5)) == 0) {
        cases.push_back({device, "a character device"});
    } else {
        std::cout << "[ note ] no device node case: mknod needs root (" << std::strerror(errno)
                  << ")\n";
    }
    for (const Case& c : cases) {
        std::string message;
        try {
            decode_image_file(c.path);
        } catch (const ImageDecodeError& e) {
            message = e.what();
        }
        // If a decode returns without an error, the message stays empty and the check fails, so
        // acceptance is caught as well as a wrong kind.
        EXPECT_NE(message.find("not a regular file (it is " + c.kind + ")"), std::string::npos)
            << c.path << ": " << message;
    }
}

// --- Headers that claim a huge image -------------------------------------------------------

std::uint32_t crc32(const std::uint8_t* data, std::size_t size) {
    std::uint32_t crc = 0xffffffffu;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

// Appends the most significant byte first, as PNG stores its numbers: 40000 becomes 00 00 9c 40.
void put_be32(Bytes& out, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
}

Bytes png_claiming(std::uint32_t width, std::uint32_t height) {
    Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    put_be32(out, 13);
    // Taken after the length field, because a chunk's CRC covers its type and data but not its
    // length. With a wrong CRC the file could be refused for that and not for its size.
    const std::size_t chunk = out.size();
    out.insert(out.end(), {'I', 'H', 'D', 'R'});
    put_be32(out, width);
    put_be32(out, height);
    out.insert(out.end(), {8, 2, 0, 0, 0});
    put_be32(out, crc32(out.data() + chunk, out.size() - chunk));
    // The end chunk has no data, so its length is zero and its CRC is a constant. There is no IDAT
    // chunk: the file holds a size but no pixels.
    put_be32(out, 0);
    out.insert(out.end(), {'I', 'E', 'N', 'D', 0xae, 0x42, 0x60, 0x82});
    return out;
}

// A small real file of each kind with its size fields rewritten.
Bytes jpeg_claiming(int width, int height) {
    Bytes b = encode(cv::Mat(8, 8, CV_8UC3, cv::Scalar(1, 2, 3)), ".jpg");
    // Walks the segments from just after the two-byte start marker. A segment's length counts its
    // own two bytes but not the marker, hence the extra 2 in the step: a segment of length 16
    // moves i from 2 to 20.
    for (std::size_t i = 2; i + 9 < b.size();) {
        if (b[i + 1] == 0xc0 || b[i + 1] == 0xc2) {
            // In a frame header the marker, length and one precision byte come first, then height
            // and width as big-endian 16-bit values. A side above 65535 would not fit.
            b[i + 5] = height >> 8, b[i + 6] = height & 0xff;
            b[i + 7] = width >> 8, b[i + 8] = width & 0xff;
            break;
        }
        i += 2 + ((b[i + 2] << 8) | b[i + 3]);
    }
    return b;
}

Bytes bmp_claiming(int width, int height) {
    Bytes b = encode(cv::Mat(8, 8, CV_8UC3, cv::Scalar(1, 2, 3)), ".bmp");
    // Width and height are little-endian 32-bit fields at offsets 18 and 22. Negative values go
    // through as two's complement, which the test of the largest claims uses.
    for (int k = 0; k < 4; ++k) {
        b[18 + k] = static_cast<std::uint8_t>(width >> (8 * k));
        b[22 + k] = static_cast<std::uint8_t>(height >> (8 * k));
    }
    return b;
}

Bytes tiff_claiming(int width, int height) {
    Bytes b = encode(cv::Mat(8, 8, CV_8UC3, cv::Scalar(1, 2, 3)), ".tif");
    // The reads and writes below assume little-endian order, which "II" at the start stands for.
    EXPECT_EQ(b[0], 'I');
    const std::size_t ifd = b[4] | (b[5] << 8) | (b[6] << 16) | (b[7] << 24);
    const int entries = b[ifd] | (b[ifd + 1] << 8);
    for (int e = 0; e < entries; ++e) {
        // Entries are 12 bytes each and follow a two-byte count: tag, type, value count, then the
        // value at offset 8. Tags 256 and 257 are the width and the height.
        const std::size_t at = ifd + 2 + e * 12;
        const int tag = b[at] | (b[at + 1] << 8);
        if (tag != 256 && tag != 257) continue;
        const int value = tag == 256 ? width : height;
        for (int k = 0; k < 4; ++k) b[at + 8 + k] = 0;
        b[at + 8] = value & 0xff, b[at + 9] = (value >> 8) & 0xff;
        // Type 4 is a 32-bit value; a 16-bit one has room for two bytes only, so larger sizes need
        // the wider type.
        if (b[at + 2] == 4) b[at + 10] = (value >> 16) & 0xff;
    }
    return b;
}

Bytes tga_claiming(int width, int height) {
    Bytes b = test::make_tga(pattern_image(2, 2), {test::TgaKind::TrueColour24, false, true});
    // The header holds both sides as little-endian 16-bit numbers, so 65535 is the most it can
    // claim. The pixel data stays that of the 2 x 2 image.
    b[12] = width & 0xff, b[13] = width >> 8, b[14] = height & 0xff, b[15] = height >> 8;
    return b;
}

// A big TIFF (64-bit offsets) whose first directory gives only a width and a height.
Bytes bigtiff_claiming(std::uint32_t width, std::uint32_t height) {
    // A 16-byte header pointing to offset 16, where the 8-byte entry count of 2 begins. Each entry
    // is 20 bytes: tag, type, a 64-bit count and a 64-bit value slot holding a 32-bit number.
    // Eight zero bytes after the entries mean that no further directory follows.
    Bytes b = {'I', 'I', 43, 0, 8, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0};
    for (const auto& [tag, value] : {std::pair{256u, width}, std::pair{257u, height}}) {
        const Bytes entry = {static_cast<std::uint8_t>(tag & 0xff),
                             static_cast<std::uint8_t>(tag >> 8),
                             4,
                             0,
                             1,
                             0,
                             0,
                             0,
                             0,
                             0,
                             0,
                             0,
                             static_cast<std::uint8_t>(value & 0xff),
                             static_cast<std::uint8_t>((value >> 8) & 0xff),
                             static_cast<std::uint8_t>((value >> 16) & 0xff),
                             static_cast<std::uint8_t>(value >> 24),
                             0,
                             0,
                             0,
                             0};
        b.insert(b.end(), entry.begin(), entry.end());
    }
    b.resize(b.size() + 8, 0);
    return b;
}

TEST(ImageDecodingLimits, AHeaderOverThePixelCapIsRefusedInEveryFormat) {
    // 40000 x 30000 is 1.2 thousand million pixels, over the cap of 16384 x 16384, yet each side
    // is below the side limits tested further down, so the pixel cap is what must answer.
    const std::pair<const char*, Bytes> files[] = {
        {"PNG", png_claiming(40000, 30000)}, {"JPEG", jpeg_claiming(40000, 30000)},
        {"BMP", bmp_claiming(40000, 30000)}, {"TIFF", tiff_claiming(40000, 30000)},
        {"TGA", tga_claiming(40000, 30000)}, {"big TIFF", bigtiff_claiming(40000, 30000)},
    };
    for (const auto& [kind, bytes] : files) {
        const std::string message = error_of(bytes);
        EXPECT_NE(message.find("40000 x 30000"), std::string::npos) << kind << ": " << message;
        EXPECT_NE(message.find("over the limit of 268435456 pixels"), std::string::npos)
            << kind << ": " << message;
    }
}

// zlib data of `raw` in stored (uncompressed) blocks.
Bytes zlib_stored(const Bytes& raw) {
    Bytes out = {0x78, 0x01};
    std::size_t at = 0;
    do {
        const std::size_t n = std::min<std::size_t>(65535, raw.size() - at);
        out.push_back(at + n == raw.size() ? 1 : 0);
        out.insert(
            out.end(),
            {static_cast<std::uint8_t>(n & 0xff), static_cast<std::uint8_t>(n >> 8),
             static_cast<std::uint8_t>(~n & 0xff), static_cast<std::uint8_t>((~n >> 8) & 0xff)});
        out.insert(out.end(), raw.begin() + static_cast<long>(at),
                   raw.begin() + static_cast<long>(at + n));
        at += n;
    } while (at < raw.size());
    // The Adler-32 checksum that ends zlib data, taken over the uncompressed bytes and stored
    // big-endian. For the bytes 1, 2 the sums end at a = 4, b = 6, giving 0x00060004.
    std::uint32_t a = 1, b = 0;
    for (const std::uint8_t v : raw) {
        a = (a + v) % 65521;
        b = (b + a) % 65521;
    }
    put_be32(out, (b << 16) | a);
    return out;
}

// The type must be four characters long. The CRC is computed from the bytes already appended, so
// type and data have to be in place first.
void put_chunk(Bytes& png, const char* type, const Bytes& data) {
    put_be32(png, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    put_be32(png, crc32(png.data() + start, png.size() - start));
}

// A complete, valid 8-bit RGB PNG one pixel wide and `height` tall.
Bytes one_column_png(std::uint32_t height) {
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    Bytes header;
    put_be32(header, 1);
    put_be32(header, height);
    header.insert(header.end(), {8, 2, 0, 0, 0});
    put_chunk(png, "IHDR", header);
    Bytes rows;
    rows.reserve(height * 4);
    for (std::uint32_t y = 0; y < height; ++y) {
        // Each row is a filter byte of 0, meaning unfiltered, and one R,G,B pixel. The low byte of
        // y goes into red and the high byte into blue, so a shifted or lost row shows in the
        // colours.
        rows.insert(rows.end(),
                    {0, static_cast<std::uint8_t>(y), 7, static_cast<std::uint8_t>(y >> 8)});
    }
    put_chunk(png, "IDAT", zlib_stored(rows));
    put_chunk(png, "IEND", {});
    return png;
}

// Each decoder reads sides up to a length of its own, far below what the pixel cap allows for a
// thin image; a longer side is refused with that length, before decoding.
TEST(ImageDecodingLimits, ASideOverItsDecodersLimitIsRefusedWithTheLimit) {
    struct Case {
        const char* kind;
        Bytes bytes;
        const char* limit;
    };
    // The first PNG is complete and valid, so its length alone can cause the refusal. The TIFF
    // case uses bigtiff_claiming because 1,048,577 does not fit in a 16-bit size field.
    const Case cases[] = {
        {"PNG", one_column_png(1'100'000), "PNG decoder's limit of 1000000 pixels on a side"},
        {"PNG", png_claiming(1'000'001, 2), "limit of 1000000"},
        {"JPEG", jpeg_claiming(65'501, 8), "JPEG decoder's limit of 65500 pixels"},
        {"BMP", bmp_claiming(1, 1'048'577), "BMP decoder's limit of 1048576 pixels"},
        {"TIFF", bigtiff_claiming(1'048'577, 3), "TIFF decoder's limit of 1048576 pixels"},
    };
    for (const Case& c : cases) {
        const std::string message = error_of(c.bytes);
        EXPECT_NE(message.find(c.limit), std::string::npos) << c.kind << ": " << message;
    }
    // The longest sides that are read.
    const RgbImage tall = decode_image_bytes(one_column_png(1'000'000));
    EXPECT_EQ(tall.rows(), 1'000'000);
    EXPECT_EQ(tall.row(258)[0], 2);  // R, G, B = 2, 7, 1 for row 258
    EXPECT_EQ(tall.row(258)[1], 7);
    EXPECT_EQ(tall.row(258)[2], 1);
}

TEST(ImageDecodingLimits, TheLargestSizesAHeaderCanClaimAreRefused) {
    // The first product is too large for a signed 64-bit integer and would wrap to a negative
    // count, below any cap. The BMP sides are the lowest 32-bit integer, whose positive
    // counterpart does not fit an int.
    for (const Bytes& bytes :
         {png_claiming(0xffffffffu, 0xffffffffu), png_claiming(0xffffffffu, 1),
          bmp_claiming(-2147483647 - 1, -2147483647 - 1), tga_claiming(65535, 65535)}) {
        EXPECT_NE(error_of(bytes).find("over the limit"), std::string::npos) << error_of(bytes);
    }
}

TEST(ImageDecodingLimits, TheCapIsASetting) {
    const Bytes png = encode(bgr_of(pattern_image(20, 10)), ".png");
    // 20 x 10 is exactly 200 pixels: a cap equal to the size lets the image through, and one less
    // refuses it.
    EXPECT_EQ(error_of(png, DecodeLimits{200, std::nullopt}), "");
    EXPECT_NE(error_of(png, DecodeLimits{199, std::nullopt}).find("over the limit of 199"),
              std::string::npos);
    EXPECT_EQ(kMaxImagePixels, 16384LL * 16384);
}

TEST(ImageDecodingLimits, NotEnoughFreeMemoryIsRefused) {
    const Bytes png = encode(bgr_of(pattern_image(64, 64)), ".png");
    // The decoded pixels alone need 64 * 64 * 3 = 12288 bytes, more than the 4096 given as free.
    // One mebibyte is enough for the same file.
    const std::string message = error_of(png, DecodeLimits{kMaxImagePixels, 4096});
    EXPECT_NE(message.find("more memory than is free"), std::string::npos) << message;
    EXPECT_EQ(error_of(png, DecodeLimits{kMaxImagePixels, 1 << 20}), "");
}

TEST(ImageDecodingLimits, OpenCvsOwnRefusalIsAFailedDecode) {
    // Past our cap, OpenCV throws for a header over its own limit; that is reported, not thrown
    // through.
    const DecodeLimits wide_open{std::int64_t{1} << 40, std::uint64_t{1} << 62};
    for (const Bytes& bytes : {png_claiming(40000, 30000), png_claiming(2000000, 1)}) {
        // error_of does not catch cv::Exception, so one that got through would fail the test
        // before this comparison.
        EXPECT_NE(error_of(bytes, wide_open), "");
    }
}

// Kinds that OpenCV would sniff and hand to optional decoders (DICOM among them, whose decoder
// aborts on damaged input) are refused before OpenCV sees them.
TEST(ImageDecoding, OnlyTheOfferedKindsAreDecoded) {
    Bytes dicom(128, 0);
    // The DICM mark follows a 128-byte preamble. The damaged copy changes only the first three
    // bytes, so the mark is still in place.
    dicom.insert(dicom.end(), {'D', 'I', 'C', 'M', 2, 0, 0, 0, 'U', 'L', 4, 0});
    Bytes dicom_damaged = dicom;
    dicom_damaged[0] = 7, dicom_damaged[1] = 4, dicom_damaged[2] = 3;
    const std::string ppm_text = "P6\n2 2\n255\n";
    Bytes ppm(ppm_text.begin(), ppm_text.end());
    ppm.resize(ppm.size() + 12, 200);
    // The 12 bytes added are the 2 x 2 pixels the header promises. This makes sure that the
    // refusal below is for the kind and not for a broken file.
    ASSERT_FALSE(cv::imdecode(ppm, cv::IMREAD_COLOR).empty());  // OpenCV itself reads it
    for (const Bytes& bytes : {dicom, dicom_damaged, ppm}) {
        EXPECT_EQ(error_of(bytes), "not a PNG, JPEG, TIFF, TGA or BMP image");
    }
}

// A progressive JPEG whose last scan is repeated `extra` more times.
Bytes jpeg_with_repeated_scans(int extra) {
    cv::Mat bgr(16, 16, CV_8UC3);
    cv::randu(bgr, 0, 256);
    Bytes b = encode(bgr, ".jpg", {cv::IMWRITE_JPEG_PROGRESSIVE, 1});
    // Finds the last start-of-scan marker. In coded data a 0xff byte is followed by a zero or a
    // restart marker, so the pair cannot turn up inside a scan.
    std::size_t last = 0;
    for (std::size_t i = 0; i + 1 < b.size(); ++i) {
        if (b[i] == 0xff && b[i + 1] == 0xda) last = i;
    }
    // The scan runs up to the two-byte end marker, and the copies go in front of that marker so
    // the file still ends properly.
    const Bytes scan(b.begin() + static_cast<long>(last), b.end() - 2);
    for (int k = 0; k < extra; ++k) b.insert(b.end() - 2, scan.begin(), scan.end());
    return b;
}

TEST(ImageDecodingLimits, AJpegOfTooManyScansIsRefused) {
    const Bytes normal = jpeg_with_repeated_scans(0);
    const int scans = count_jpeg_scans(normal);
    EXPECT_GE(scans, 2);
    EXPECT_EQ(error_of(normal), "");
    // Each call encodes new noise, so this relies on the encoder using the same number of scans
    // for each of these images. A file exactly at the cap must decode; one scan more must not.
    EXPECT_EQ(count_jpeg_scans(jpeg_with_repeated_scans(kMaxJpegScans - scans)), kMaxJpegScans);
    EXPECT_EQ(error_of(jpeg_with_repeated_scans(kMaxJpegScans - scans)), "");
    const std::string message = error_of(jpeg_with_repeated_scans(kMaxJpegScans - scans + 1));
    EXPECT_NE(message.find("101 scans"), std::string::npos) << message;
}

// --- Damaged files ---------------------------------------------------------------------------

std::vector<std::pair<std::string, Bytes>> sound_files() {
    const cv::Mat bgr = bgr_of(pattern_image(40, 24));
    cv::Mat grey;
    cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
    cv::Mat deep;
    // 257 spreads 8-bit values over the full 16-bit range, 255 becoming 65535.
    bgr.convertTo(deep, CV_16U, 257);
    using test::TgaKind;
    return {
        {"png", encode(bgr, ".png")},
        {"png_grey", encode(grey, ".png")},
        {"png_16", encode(deep, ".png")},
        {"jpeg", encode(bgr, ".jpg")},
        {"jpeg_progressive", encode(bgr, ".jpg", {cv::IMWRITE_JPEG_PROGRESSIVE, 1})},
        {"tiff", encode(bgr, ".tif")},
        {"tiff_16", encode(deep, ".tif")},
        {"bmp", encode(bgr, ".bmp")},
        {"tga_raw", test::make_tga(pattern_image(40, 24), {TgaKind::TrueColour24, false, false})},
        {"tga_rle", test::make_tga(pattern_image(40, 24), {TgaKind::TrueColour32, true, true})},
    };
}

// Each decode either fails with a reason or gives a whole image of a plausible size.
void expect_error_or_sound_image(const Bytes& bytes, const std::string& what) {
    try {
        const RgbImage image = decode_image_bytes(bytes);
        EXPECT_FALSE(image.empty()) << what;
        EXPECT_LE(image.pixel_count(), kMaxImagePixels) << what;
    } catch (const ImageDecodeError& e) {
        EXPECT_NE(std::string(e.what()), "") << what;
    }
}

TEST(ImageDecodingDamage, TruncatedFilesOfEveryFormat) {
    for (const auto& [name, bytes] : sound_files()) {
        for (std::size_t length :
             {std::size_t{0}, std::size_t{1}, std::size_t{8}, std::size_t{20}, std::size_t{60},
              bytes.size() / 4, bytes.size() / 2, bytes.size() - 1}) {
            const Bytes cut(bytes.begin(), bytes.begin() + std::min(length, bytes.size()));
            expect_error_or_sound_image(cut, name + " cut to " + std::to_string(length));
        }
        // rfind at position 0 is a prefix test, so this covers the grey, 16-bit and run-length
        // variants too.
        if (name.rfind("png", 0) == 0 || name.rfind("tga", 0) == 0) {
            // These formats cannot hide a missing end.
            const Bytes cut(bytes.begin(), bytes.begin() + bytes.size() / 2);
            EXPECT_NE(error_of(cut), "") << name;
        }
    }
}

TEST(ImageDecodingDamage, CorruptFilesOfEveryFormat) {
    // A fixed seed gives the same damage on each run, so a failing trial can be repeated. A byte
    // may be overwritten with its own value, which leaves a sound file and is accepted as well.
    std::mt19937 random(11);
    for (const auto& [name, original] : sound_files()) {
        for (int trial = 0; trial < 60; ++trial) {
            Bytes bytes = original;
            const int flips = 1 + static_cast<int>(random() % 8);
            for (int k = 0; k < flips; ++k) bytes[random() % bytes.size()] = random() & 0xff;
            expect_error_or_sound_image(bytes, name + " trial " + std::to_string(trial));
        }
    }
}

}  // namespace
}  // namespace lumarix
