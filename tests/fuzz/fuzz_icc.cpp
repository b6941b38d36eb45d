// Fuzz target: any bytes as the ICC profile of an RGB and of a grey image, through the checks
// and Little CMS into each working profile. The profile is used or ignored with its reason;
// a crash, a hang, a sanitizer report or an image of another size is a finding.
#include <cstddef>
#include <cstdint>
#include <span>

#include <opencv2/core.hpp>

#include "colour/icc_conversion.hpp"

namespace {

const lumarix::RgbImage& sample_image() {
    static const lumarix::RgbImage image = [] {
        cv::Mat m(4, 64, CV_8UC3);
        for (int i = 0; i < 4 * 64 * 3; ++i) m.data[i] = static_cast<std::uint8_t>(i * 37);
        return lumarix::RgbImage::adopt(std::move(m));
    }();
    return image;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    lumarix::CarriedProfile carried;
    carried.icc.assign(data, data + size);
    for (const lumarix::StoredColours stored :
         {lumarix::StoredColours::rgb, lumarix::StoredColours::grey}) {
        carried.stored = stored;
        const auto working = static_cast<lumarix::Profile>(size % 3);
        const lumarix::ImageInProfile read =
            lumarix::into_working_profile(sample_image(), carried, working, 1);
        if (read.image.rows() != 4 || read.image.cols() != 64) __builtin_trap();
        if (!read.colour.ignored.empty() && (read.colour.converted || read.colour.same_as)) {
            __builtin_trap();
        }
    }
    return 0;
}
