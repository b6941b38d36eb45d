/*
 * Attaches colour information to encoded images, as PNG chunks to place before the image data or
 * as APP2 segments spliced into a finished JPEG. In PNG, sRGB is declared by three small fixed
 * chunks, while another profile is embedded whole and compressed. The JPEG path works on bytes
 * alone: it finds the insertion point, cuts the profile into numbered segments and copies the rest
 * of the file unchanged.
 */
#include "export/profile_embedding.hpp"

#include <zlib.h>

#include <cstring>
#include <stdexcept>
#include <string>

#include "colour/icc_profiles.hpp"

namespace lumarix {

namespace {

void put_be32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// The iCCP chunk: a Latin-1 name of 1 to 79 bytes, a null, compression method 0 and the
// zlib stream of the profile.
PngChunk iccp_chunk(Profile profile) {
    const std::span<const std::uint8_t> icc = working_profile_icc(profile);
    std::string name(working_profile_description(profile));
    if (name.size() > 79) name.resize(79);
    // compressBound gives the worst case, so the buffer is large enough for any input. compress2
    // then replaces packed_size with the real length, and only that many bytes go into the chunk.
    uLongf packed_size = compressBound(static_cast<uLong>(icc.size()));
    std::vector<std::uint8_t> packed(packed_size);
    if (compress2(packed.data(), &packed_size, icc.data(), static_cast<uLong>(icc.size()),
                  Z_BEST_COMPRESSION) != Z_OK) {
        throw std::runtime_error("zlib could not compress the colour profile");
    }
    PngChunk chunk{{'i', 'C', 'C', 'P'}, {}};
    chunk.data.assign(name.begin(), name.end());
    chunk.data.push_back(0);
    chunk.data.push_back(0);  // deflate
    chunk.data.insert(chunk.data.end(), packed.begin(), packed.begin() + packed_size);
    return chunk;
}

}  // namespace

bool format_carries_profile(FileType type) {
    return type == FileType::PNG || type == FileType::JPEG || type == FileType::TIFF;
}

bool profile_lost_in(FileType type, Profile profile) {
    // sRGB does not count as lost, because an image without a profile is commonly taken to be
    // sRGB.
    return !format_carries_profile(type) && profile != Profile::sRGB;
}

std::vector<PngChunk> png_profile_chunks(Profile profile) {
    // A PNG should not hold both an iCCP and an sRGB chunk, so the two ways of declaring colour
    // are kept apart.
    if (profile != Profile::sRGB) return {iccp_chunk(profile)};
    // Rendering intent 0 (perceptual), as most writers give it; gAMA 1/2.2 and the sRGB
    // chromaticities (white, red, green, blue) times 100,000.
    PngChunk srgb{{'s', 'R', 'G', 'B'}, {0}};
    PngChunk gama{{'g', 'A', 'M', 'A'}, {}};
    // 100,000 / 2.2 = 45,454.5, rounded up.
    put_be32(gama.data, 45455);
    PngChunk chrm{{'c', 'H', 'R', 'M'}, {}};
    // Each pair is x then y, so the first two values put the white point at 0.3127, 0.3290.
    for (const std::uint32_t v : {31270u, 32900u, 64000u, 33000u, 30000u, 60000u, 15000u, 6000u}) {
        put_be32(chrm.data, v);
    }
    return {srgb, gama, chrm};
}

std::vector<std::uint8_t> with_jpeg_icc(std::span<const std::uint8_t> jpeg,
                                        std::span<const std::uint8_t> icc) {
    if (jpeg.size() < 4 || jpeg[0] != 0xff || jpeg[1] != 0xd8) {
        throw std::invalid_argument("not a JPEG file");
    }
    // Rounds up, so a last partial piece gets its own segment. An empty profile gives 0 segments,
    // and the result is then a plain copy of the JPEG.
    const std::size_t segments =
        (icc.size() + kJpegIccBytesPerSegment - 1) / kJpegIccBytesPerSegment;
    // The segment number and the total are stored in one byte each.
    if (segments > 255) throw std::invalid_argument("the colour profile is too large for JPEG");
    // After the start of image and, when it follows, the JFIF APP0 segment.
    std::size_t at = 2;
    if (jpeg.size() >= 6 && jpeg[2] == 0xff && jpeg[3] == 0xe0) {
        const std::size_t length = (static_cast<std::size_t>(jpeg[4]) << 8) | jpeg[5];
        // A length of 16 moves the insertion point from 2 to 20. If the length runs past the end
        // of the file, the profile goes directly after the start of image.
        if (length >= 2 && at + 2 + length <= jpeg.size()) at += 2 + length;
    }
    std::vector<std::uint8_t> out;
    // Each segment adds 18 bytes to its piece of the profile: marker 2, length 2, identifier 12,
    // number and total 2.
    out.reserve(jpeg.size() + icc.size() + segments * 18);
    out.insert(out.end(), jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(at));
    constexpr char kIdentifier[] = "ICC_PROFILE";  // with its null, 12 bytes
    for (std::size_t s = 0; s < segments; ++s) {
        const std::size_t begin = s * kJpegIccBytesPerSegment;
        const std::size_t size = std::min(kJpegIccBytesPerSegment, icc.size() - begin);
        // The length leaves out the marker but counts itself, so it is 16 more than the piece. It
        // is stored in 16 bits, which limits a piece to 65,519 bytes.
        const std::size_t length = 2 + sizeof kIdentifier + 2 + size;
        out.push_back(0xff);
        out.push_back(0xe2);
        out.push_back(static_cast<std::uint8_t>(length >> 8));
        out.push_back(static_cast<std::uint8_t>(length & 0xff));
        out.insert(out.end(), kIdentifier, kIdentifier + sizeof kIdentifier);
        // Numbering starts at 1, and the total is repeated in each segment so that a reader can
        // put the pieces together and notice a missing one.
        out.push_back(static_cast<std::uint8_t>(s + 1));
        out.push_back(static_cast<std::uint8_t>(segments));
        out.insert(out.end(), icc.begin() + static_cast<std::ptrdiff_t>(begin),
                   icc.begin() + static_cast<std::ptrdiff_t>(begin + size));
    }
    out.insert(out.end(), jpeg.begin() + static_cast<std::ptrdiff_t>(at), jpeg.end());
    return out;
}

}  // namespace lumarix
