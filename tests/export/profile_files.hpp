#pragma once
// Image files that carry given profile bytes, whatever they hold, for the reading tests.

#include <zlib.h>

#include <string>
#include <vector>

#include "colour/icc_profiles.hpp"
#include "export/image_encoding.hpp"
#include "export/pixel_rows.hpp"
#include "export/png_encoder.hpp"
#include "export/profile_embedding.hpp"
#include "export/tiff_encoder.hpp"

namespace lumarix::test {

using Bytes = std::vector<std::uint8_t>;

// A profile's description as the readers quote it.
inline std::string quoted(std::string_view text) {
    std::string s(1, '"');
    s.append(text);
    s.push_back('"');
    return s;
}

inline Bytes working_icc(Profile p) {
    const auto icc = working_profile_icc(p);
    return {icc.begin(), icc.end()};
}

// An iCCP chunk of `icc` deflated (or of `packed` as it is, when given).
inline PngChunk iccp(const Bytes& icc, const std::string& name = "test", int method = 0) {
    uLongf size = compressBound(static_cast<uLong>(icc.size()));
    Bytes packed(size);
    compress2(packed.data(), &size, icc.data(), static_cast<uLong>(icc.size()), 6);
    packed.resize(size);
    PngChunk chunk{{'i', 'C', 'C', 'P'}, Bytes(name.begin(), name.end())};
    chunk.data.push_back(0);
    chunk.data.push_back(static_cast<std::uint8_t>(method));
    chunk.data.insert(chunk.data.end(), packed.begin(), packed.end());
    return chunk;
}

inline Bytes png_with(const RgbImage& image, const std::vector<PngChunk>& chunks) {
    return encode_png(rows_of(image.mat()), 1, chunks);
}
inline Bytes jpeg_with(const RgbImage& image, const Bytes& icc) {
    return with_jpeg_icc(encode_8bit(image, FileType::JPEG, 95), icc);
}
inline Bytes tiff_with(const RgbImage& image, const Bytes& icc) {
    return encode_tiff(rows_of(image.mat()), 1, icc);
}

// `png` with `chunk` put in right after its IHDR (the 8 bytes of signature and 25 of IHDR).
inline Bytes with_chunk(Bytes png, const PngChunk& chunk) {
    const std::size_t n = chunk.data.size();
    Bytes framed(12 + n);
    for (int i = 0; i < 4; ++i) framed[i] = static_cast<std::uint8_t>(n >> (24 - 8 * i));
    std::copy(chunk.type.begin(), chunk.type.end(), framed.begin() + 4);
    std::copy(chunk.data.begin(), chunk.data.end(), framed.begin() + 8);
    const uLong crc = crc32(0, framed.data() + 4, static_cast<uInt>(4 + n));
    for (int i = 0; i < 4; ++i) framed[8 + n + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
    png.insert(png.begin() + 33, framed.begin(), framed.end());
    return png;
}

}  // namespace lumarix::test
