/*
 * Builds PNG files in memory through libpng, with reproducible contents, for the decoder tests to
 * read. The maker fills packed rows from a seeded generator, then writes header, palette,
 * transparency and pixels in the order libpng needs. Its callbacks carry the output: encoded bytes
 * are appended to a vector reached through libpng's io pointer, and errors come back as
 * exceptions, after which the write structs are destroyed.
 */
#include "tests/export/png_fixture.hpp"

#include <png.h>

#include <random>
#include <stdexcept>

namespace lumarix::test {

// Every field goes into the name, since gtest needs parameter names that are unique and hold only
// letters, digits and underscores. The default kind gives type2_depth8_13x7_filters248_level6.
std::string PngKind::name() const {
    return "type" + std::to_string(colour_type) + "_depth" + std::to_string(bit_depth) + "_" +
           std::to_string(width) + "x" + std::to_string(height) + "_filters" +
           std::to_string(filters) + (interlaced ? "_interlaced" : "") +
           (transparency ? "_trns" : "") +
           (palette_entries ? "_palette" + std::to_string(palette_entries) : "") + "_level" +
           std::to_string(level);
}

namespace {

void append(png_structp png, png_bytep data, png_size_t size) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + size);
}

// A null flush callback would make libpng fall back to its own, which treats the io pointer as a
// FILE*.
void no_flush(png_structp) {}

// libpng requires that an error handler never return, so this throws.
[[noreturn]] void fail(png_structp, png_const_charp message) {
    throw std::runtime_error(message);
}

void quiet(png_structp, png_const_charp) {}

// Samples per pixel; grey and palette images take the default of one.
int channels_of(int colour_type) {
    switch (colour_type) {
        case PNG_COLOR_TYPE_RGB:
            return 3;
        case PNG_COLOR_TYPE_GRAY_ALPHA:
            return 2;
        case PNG_COLOR_TYPE_RGBA:
            return 4;
        default:
            return 1;
    }
}

}  // namespace

std::vector<std::uint8_t> make_png(const PngKind& kind, unsigned seed) {
    std::vector<std::uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, fail, quiet);
    png_infop info = png_create_info_struct(png);
    std::mt19937 random(seed);
    // Rounded up to whole bytes: 13 one-bit grey pixels give (13 + 7) / 8 = 2.
    const int row_bytes = (kind.width * channels_of(kind.colour_type) * kind.bit_depth + 7) / 8;
    const int entries =
        kind.palette_entries > 0 ? kind.palette_entries : (1 << std::min(kind.bit_depth, 8));
    std::vector<std::vector<png_byte>> rows(kind.height, std::vector<png_byte>(row_bytes));
    for (auto& row : rows) {
        for (auto& b : row) b = static_cast<png_byte>(random());
        if (kind.colour_type == PNG_COLOR_TYPE_PALETTE) {
            // Indices within the palette: each sample taken modulo the entries.
            const int per_byte = 8 / kind.bit_depth;
            for (auto& b : row) {
                int packed = 0;
                for (int i = 0; i < per_byte; ++i) {
                    const int v = static_cast<int>(random() % static_cast<unsigned>(entries));
                    // The first sample lands in the highest bits, as PNG packs them: at depth 4,
                    // indices 2 then 1 give 0x21.
                    packed = (packed << kind.bit_depth) | v;
                }
                b = static_cast<png_byte>(packed);
            }
        }
    }
    std::vector<png_bytep> pointers;
    for (auto& row : rows) pointers.push_back(row.data());
    try {
        png_set_write_fn(png, &out, append, no_flush);
        png_set_IHDR(png, info, static_cast<png_uint_32>(kind.width),
                     static_cast<png_uint_32>(kind.height), kind.bit_depth, kind.colour_type,
                     kind.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_set_filter(png, 0, kind.filters);
        png_set_compression_level(png, kind.level);
        std::vector<png_color> palette;
        if (kind.colour_type == PNG_COLOR_TYPE_PALETTE) {
            for (int i = 0; i < entries; ++i) {
                palette.push_back({static_cast<png_byte>(random()), static_cast<png_byte>(random()),
                                   static_cast<png_byte>(random())});
            }
            png_set_PLTE(png, info, palette.data(), entries);
        }
        std::vector<png_byte> alphas(static_cast<std::size_t>(entries), 7);
        png_color_16 trans{};
        trans.gray = trans.red = 1;
        if (kind.transparency) {
            // A palette image takes one alpha per entry; otherwise the count is 0 and the single
            // colour in trans applies.
            png_set_tRNS(png, info, alphas.data(),
                         kind.colour_type == PNG_COLOR_TYPE_PALETTE ? entries : 0, &trans);
        }
        png_write_info(png, info);
        png_write_image(png, pointers.data());
        png_write_end(png, info);
    } catch (...) {
        png_destroy_write_struct(&png, &info);
        throw;
    }
    png_destroy_write_struct(&png, &info);
    return out;
}

}  // namespace lumarix::test
