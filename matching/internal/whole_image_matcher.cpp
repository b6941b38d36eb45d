#include "matching/internal/whole_image_matcher.hpp"

#include <algorithm>
#include <vector>

#include "colour/lab_rows.hpp"
#include "matching/internal/match_rows.hpp"
#include "matching/internal/row_source.hpp"
#include "parallel/parallel_rows.hpp"

namespace lumarix {
namespace {

// Narrower bands would transfer more lightness for their neighbours than for themselves.
constexpr int kMinBandColumns = 96;

}  // namespace

LabImage rgb_to_lab_planes(const RgbImage& rgb, Profile profile, int workers) {
    const int h = rgb.rows(), w = rgb.cols();
    cv::Mat planes[3] = {cv::Mat(h, w, CV_32FC1), cv::Mat(h, w, CV_32FC1), cv::Mat(h, w, CV_32FC1)};
    parallel_rows(h, workers, [&](int begin, int end) {
        for (int y = begin; y < end; ++y) {
            rgb_row_to_lab(rgb.row(y), w, profile, planes[0].ptr<float>(y), planes[1].ptr<float>(y),
                           planes[2].ptr<float>(y));
        }
    });
    return LabImage(std::move(planes[0]), std::move(planes[1]), std::move(planes[2]));
}

RgbImage match_lab_image(const LabImage& target, const PreparedMatch& match, int workers) {
    const int h = target.rows(), w = target.cols();
    const LabPlanes source(target);
    cv::Mat out(h, w, CV_8UC3);
    if (!match.structure) {
        parallel_rows(h, workers, [&](int begin, int end) {
            cv::Mat rows = out.rowRange(begin, end);
            match_rows(source, {begin, end - begin, {0, w}}, match, rows);
        });
    } else {
        // Only the lightness of the columns within the blur's reach of a band is
        // transferred by both of its neighbours.
        const int bands = std::max(1, std::min(workers, w / kMinBandColumns));
        parallel_rows(w, bands, [&](int x0, int x1) {
            match_rows(source, {0, h, {x0, x1}}, match, out);
        });
    }
    return RgbImage::adopt(std::move(out));
}

}  // namespace lumarix
