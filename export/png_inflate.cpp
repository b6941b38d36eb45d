#include "export/png_inflate.hpp"

#include <libdeflate.h>

#include <memory>

namespace lumarix {

namespace {

struct DecompressorFree {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

bool inflate_whole(std::span<const std::uint8_t> in, std::span<std::uint8_t> out) {
    const std::unique_ptr<libdeflate_decompressor, DecompressorFree> d(
        libdeflate_alloc_decompressor());
    if (!d) return false;
    std::size_t used = 0, made = 0;
    const libdeflate_result result = libdeflate_zlib_decompress_ex(
        d.get(), in.data(), in.size(), out.data(), out.size(), &used, &made);
    return result == LIBDEFLATE_SUCCESS && used == in.size() && made == out.size();
}

}  // namespace

bool inflate_png_data(const std::vector<std::span<const std::uint8_t>>& pieces,
                      std::span<std::uint8_t> out, int /*workers*/) {
    if (pieces.size() == 1) return inflate_whole(pieces.front(), out);
    std::size_t total = 0;
    for (const auto& piece : pieces) total += piece.size();
    std::vector<std::uint8_t> joined;
    joined.reserve(total);
    for (const auto& piece : pieces) joined.insert(joined.end(), piece.begin(), piece.end());
    return inflate_whole(joined, out);
}

}  // namespace lumarix
