/*
 * Decodes the colours first, then the alpha from the same bytes, with the colours' size passed
 * along for the alpha to match; the path form reads the file and hands its bytes on.
 */
#include "export/alpha_decoding.hpp"

#include <new>

namespace lumarix {

DecodedWithAlpha decode_bytes_in_profile_with_alpha(std::span<const std::uint8_t> bytes,
                                                    Profile working, const DecodeLimits& limits,
                                                    int workers, DecodeNotes* notes,
                                                    FileProgress* progress) {
    DecodedImage colours =
        decode_bytes_in_profile(bytes, working, limits, workers, notes, progress);
    // Taken before the image is moved out below; cv::Size wants the width first.
    const cv::Size size(colours.image.cols(), colours.image.rows());
    try {
        AlphaPlane alpha = decode_alpha_plane(bytes, size, limits);
        return {std::move(colours.image), std::move(colours.colour), std::move(alpha)};
    } catch (const std::bad_alloc&) {
        // Covers the alpha step only: running out of memory in the colour decoding above, outside
        // the try, is not translated here.
        throw ImageDecodeError("not enough memory to decode the image's alpha");
    }
}

DecodedWithAlpha decode_in_profile_with_alpha(const std::filesystem::path& path, Profile working,
                                              const DecodeLimits& limits, int workers,
                                              DecodeNotes* notes, FileProgress* progress) {
    return decode_bytes_in_profile_with_alpha(read_image_file(path), working, limits, workers,
                                              notes, progress);
}

}  // namespace lumarix
