// Fuzz target: the whole decoder, OpenCV's formats and TGA. A decode may fail with
// ImageDecodeError; any other exception, a crash or a sanitizer report is a finding.
#include <cstddef>
#include <cstdint>
#include <span>

#include "export/image_decoding.hpp"

namespace {

// Smaller than the real limits, so that the fuzzer spends its time on parsing rather than on
// allocating huge images.
const lumarix::DecodeLimits kLimits{std::int64_t{1} << 22, std::uint64_t{256} << 20};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const lumarix::RgbImage image = lumarix::decode_image_bytes({data, size}, kLimits);
        if (image.empty() || image.pixel_count() > kLimits.max_pixels) __builtin_trap();
    } catch (const lumarix::ImageDecodeError&) {
    }
    return 0;
}
