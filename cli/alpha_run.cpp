/*
 * Handles transparency around a matching run: it words the warning for a format that would drop
 * it, and fits the plane to the result's size.
 */
#include "cli/alpha_run.hpp"

#include <memory>

#include <opencv2/imgproc.hpp>

#include "export/alpha_encoding.hpp"

namespace lumarix::cli {

std::string alpha_dropped_line(const std::string& path, const AlphaPlane& alpha, FileType type) {
    if (!alpha || format_holds_alpha(type)) return {};
    return "lumarix-match: warning: " + path + ": " + std::string(type_name(type)) +
           " files cannot hold an alpha channel, so the result loses its transparency; PNG, "
           "TIFF and TGA keep it\n";
}

AlphaPlane alpha_for_result(const AlphaPlane& alpha, const RgbImage& result) {
    if (!alpha) return nullptr;
    const cv::Size size(result.cols(), result.rows());
    // Agreeing sizes share the plane without a copy. Otherwise a new one is made, since the shared
    // plane is const.
    if (alpha->size() == size) return alpha;
    cv::Mat reduced;
    cv::resize(*alpha, reduced, size, 0, 0, cv::INTER_AREA);
    return std::make_shared<const cv::Mat>(std::move(reduced));
}

}  // namespace lumarix::cli
