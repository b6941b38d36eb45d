// Fuzz target: the TGA path alone (header check, then stb_image), which OpenCV never reaches.
#include <cstddef>
#include <cstdint>
#include <span>

#include "export/decode_error.hpp"
#include "export/stb_codecs.hpp"
#include "export/tga_layout.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    const lumarix::TgaCheck check = lumarix::check_tga(bytes);
    if (check.ok() && static_cast<std::int64_t>(check.layout.width) * check.layout.height >
                          (std::int64_t{1} << 22)) {
        return 0;
    }
    try {
        const lumarix::RgbImage image = lumarix::decode_tga(bytes);
        // A decoded image is exactly what its complete header declared.
        if (!check.ok() || image.cols() != check.layout.width ||
            image.rows() != check.layout.height) {
            __builtin_trap();
        }
    } catch (const lumarix::ImageDecodeError&) {
    }
    return 0;
}
