/*
 * Builds TGA files in memory from an RgbImage, together with the pixels a decoder should return
 * for them. make_tga collects a colour map when the kind needs one, writes the header, the id and
 * the map, then stores the rows in the order the variant asks for, raw or through
 * append_run_length. A stored pixel is held as a small byte vector, so the packing code works
 * alike for indices, grey and colours. expected_tga_pixels must stay in step with what make_tga
 * stores.
 */
#include "tests/export/tga_fixture.hpp"

#include <map>
#include <stdexcept>

namespace lumarix::test {

namespace {

using Pixel = std::vector<std::uint8_t>;

// Low byte first, whatever the machine: 300 becomes 0x2c, 0x01. Values must lie in 0 to 65535, as
// higher bits are dropped.
void put16(std::vector<std::uint8_t>& out, int value) {
    out.push_back(static_cast<std::uint8_t>(value & 0xff));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

std::uint32_t packed(const std::uint8_t* rgb) {
    return rgb[0] | (rgb[1] << 8) | (rgb[2] << 16);
}

bool mapped(TgaKind kind) {
    return kind == TgaKind::Mapped24 || kind == TgaKind::Mapped32;
}

// Stored bytes of a colour: B,G,R(,A).
Pixel colour_bytes(const std::uint8_t* rgb, bool alpha, int x, int y) {
    Pixel p{rgb[2], rgb[1], rgb[0]};
    // The alpha depends on the position, and neighbours in a row are 50 apart. Equal colours side
    // by side therefore differ as stored 32-bit pixels and do not form a run.
    if (alpha) p.push_back(static_cast<std::uint8_t>((x * 50 + y * 30 + 7) % 256));
    return p;
}

// Called once per row, so no packet crosses from one row into the next. Row 0 0 0 0 2 1 0 5 4
// becomes 0x83 with one pixel, then 0x04 with five.
void append_run_length(std::vector<std::uint8_t>& out, const std::vector<Pixel>& row) {
    std::size_t i = 0;
    while (i < row.size()) {
        std::size_t run = 1;
        while (i + run < row.size() && run < 128 && row[i + run] == row[i]) ++run;
        if (run >= 2) {
            // The low seven bits hold the count less one, which is why runs and raw stretches stop
            // at 128.
            out.push_back(static_cast<std::uint8_t>(0x80 | (run - 1)));
            out.insert(out.end(), row[i].begin(), row[i].end());
            i += run;
            continue;
        }
        // A raw packet takes at least one pixel and stops before the next equal pair, leaving that
        // pair to start a repeat packet.
        std::size_t raw = 1;
        while (i + raw < row.size() && raw < 128 &&
               !(i + raw + 1 < row.size() && row[i + raw] == row[i + raw + 1])) {
            ++raw;
        }
        out.push_back(static_cast<std::uint8_t>(raw - 1));
        for (std::size_t k = 0; k < raw; ++k)
            out.insert(out.end(), row[i + k].begin(), row[i + k].end());
        i += raw;
    }
}

}  // namespace

std::string TgaVariant::name() const {
    // Indexed by the enum's value, so the order must match TgaKind. The names become parts of test
    // names, which allow only letters, digits and underscores.
    static const char* kinds[] = {"truecolour24", "truecolour32", "grey8", "mapped24", "mapped32"};
    std::string n = kinds[static_cast<int>(kind)];
    n += run_length ? "_rle" : "_raw";
    n += top_origin ? "_top" : "_bottom";
    if (right_to_left) n += "_rtl";
    return n;
}

std::vector<std::uint8_t> make_tga(const RgbImage& image, const TgaVariant& v) {
    const int w = image.cols();
    const int h = image.rows();
    const bool alpha = v.kind == TgaKind::TrueColour32 || v.kind == TgaKind::Mapped32;

    // Colour map for the mapped kinds, in order of first appearance.
    std::map<std::uint32_t, int> index_of;
    std::vector<Pixel> palette;
    if (mapped(v.kind)) {
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const std::uint8_t* rgb = image.row(y) + x * 3;
                // The size is read before the push, so a new colour gets the index it is about to
                // occupy. For a colour already seen, emplace inserts nothing and the palette stays
                // as it is.
                if (index_of.emplace(packed(rgb), static_cast<int>(palette.size())).second) {
                    palette.push_back(colour_bytes(rgb, false, 0, 0));
                }
            }
        }
        // An index is stored in one byte, so 256 entries is the most it can address.
        if (palette.size() > 256) throw std::invalid_argument("too many colours for a map");
        // Alphas are added once the map is complete, so they play no part in telling colours
        // apart. Entries 0, 1 and 2 get 1, 10 and 19.
        if (alpha) {
            for (std::size_t i = 0; i < palette.size(); ++i) {
                palette[i].push_back(static_cast<std::uint8_t>(i * 9 + 1));
            }
        }
    }

    std::vector<std::uint8_t> out;
    // A non-empty id makes the decoder step over these 7 bytes to find the map or the pixels.
    const std::string id = "lumarix";
    out.push_back(static_cast<std::uint8_t>(id.size()));
    out.push_back(mapped(v.kind) ? 1 : 0);
    const int base = mapped(v.kind) ? 1 : v.kind == TgaKind::Grey8 ? 3 : 2;
    // Run-length types are the raw ones plus 8: 1, 2, 3 become 9, 10, 11.
    out.push_back(static_cast<std::uint8_t>(base + (v.run_length ? 8 : 0)));
    put16(out, 0);
    put16(out, static_cast<int>(palette.size()));
    out.push_back(mapped(v.kind) ? (alpha ? 32 : 24) : 0);
    put16(out, 0);
    put16(out, 0);
    put16(out, w);
    put16(out, h);
    const int bits = mapped(v.kind) || v.kind == TgaKind::Grey8 ? 8 : alpha ? 32 : 24;
    out.push_back(static_cast<std::uint8_t>(bits));
    // The low bits give the alpha depth of a pixel. They stay 0 for mapped kinds, whose pixels are
    // plain indices even when the map has alpha.
    out.push_back(static_cast<std::uint8_t>((alpha && !mapped(v.kind) ? 8 : 0) |
                                            (v.top_origin ? 0x20 : 0) |
                                            (v.right_to_left ? 0x10 : 0)));
    out.insert(out.end(), id.begin(), id.end());
    for (const Pixel& p : palette) out.insert(out.end(), p.begin(), p.end());

    for (int r = 0; r < h; ++r) {
        // r counts rows as stored and y as seen. With 6 rows and a bottom origin, the first stored
        // row is y = 5.
        const int y = v.top_origin ? r : h - 1 - r;
        std::vector<Pixel> row;
        for (int c = 0; c < w; ++c) {
            const int x = v.right_to_left ? w - 1 - c : c;
            const std::uint8_t* rgb = image.row(y) + x * 3;
            if (mapped(v.kind)) {
                row.push_back(Pixel{static_cast<std::uint8_t>(index_of.at(packed(rgb)))});
            } else if (v.kind == TgaKind::Grey8) {
                row.push_back(Pixel{rgb[0]});
            } else {
                row.push_back(colour_bytes(rgb, alpha, x, y));
            }
        }
        if (v.run_length) {
            append_run_length(out, row);
        } else {
            for (const Pixel& p : row) out.insert(out.end(), p.begin(), p.end());
        }
    }
    return out;
}

// Kinds other than Grey8 expect the image unchanged, with alpha left out. Grey8 repeats the red
// channel, the one make_tga stores.
RgbImage expected_tga_pixels(const RgbImage& image, TgaKind kind) {
    if (kind != TgaKind::Grey8) return image;
    cv::Mat m(image.rows(), image.cols(), CV_8UC3);
    for (int y = 0; y < image.rows(); ++y) {
        for (int x = 0; x < image.cols(); ++x) {
            const std::uint8_t g = image.row(y)[x * 3];
            m.at<cv::Vec3b>(y, x) = cv::Vec3b(g, g, g);
        }
    }
    return RgbImage::adopt(std::move(m));
}

}  // namespace lumarix::test
