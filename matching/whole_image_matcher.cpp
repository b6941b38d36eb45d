#include "matching/whole_image_matcher.hpp"

#include <algorithm>
#include <vector>

#include "colour/lab_rows.hpp"
#include "matching/gaussian_blur.hpp"
#include "matching/pixel_ops.hpp"
#include "matching/row_source.hpp"
#include "matching/row_transfer.hpp"
#include "matching/structure_strip.hpp"
#include "parallel/parallel_rows.hpp"

namespace lumarix {
namespace {

// Narrower bands would transfer more lightness for their neighbours than for themselves.
constexpr int kMinBandColumns = 96;

// The rows of an image with `context` rows before and after them taken round
// its ends, as a strip of a wrapped image holds them.
class WrappedRowSource final : public RowSource {
  public:
    WrappedRowSource(const RowSource& image, int context) : image_(image), context_(context) {}
    int rows() const override { return image_.rows() + 2 * context_; }
    int cols() const override { return image_.cols(); }
    void lab(int r, int x0, int n, float* L, float* a, float* b) const override {
        image_.lab(row_of(r), x0, n, L, a, b);
    }
    void lightness(int r, int x0, int n, float* L) const override {
        image_.lightness(row_of(r), x0, n, L);
    }

  private:
    int row_of(int r) const { return edge_index(r - context_, image_.rows(), EdgeMode::wrapped); }
    const RowSource& image_;
    int context_;
};

}  // namespace

LabWithStats lab_with_stats(const RgbImage& rgb, Profile profile, int workers) {
    const int h = rgb.rows(), w = rgb.cols();
    cv::Mat planes[3] = {cv::Mat(h, w, CV_32FC1), cv::Mat(h, w, CV_32FC1), cv::Mat(h, w, CV_32FC1)};
    std::vector<RowMoments> moments(static_cast<std::size_t>(h));
    parallel_rows(h, workers, [&](int begin, int end) {
        for (int y = begin; y < end; ++y) {
            float* L = planes[0].ptr<float>(y);
            float* a = planes[1].ptr<float>(y);
            float* b = planes[2].ptr<float>(y);
            rgb_row_to_lab(rgb.row(y), w, profile, L, a, b);
            moments[y] = row_moments(L, a, b, w);
        }
    });
    const LabStats stats = combine_row_moments(moments, w);
    return {LabImage(std::move(planes[0]), std::move(planes[1]), std::move(planes[2])), stats};
}

RgbImage match_lab_image(const LabImage& target, const LabStats& reference_stats,
                         const LabStats& target_stats, Profile profile, double grain_strength,
                         double structure_strength, int workers, EdgeMode edges) {
    const int h = target.rows(), w = target.cols();
    const RowTransfer transfer(reference_stats, target_stats, grain_strength);
    cv::Mat out(h, w, CV_8UC3);
    if (!(structure_strength > kEnhancementGate)) {
        parallel_rows(h, workers, [&](int begin, int end) {
            std::vector<float> lab(3 * static_cast<std::size_t>(w));
            for (int y = begin; y < end; ++y) {
                float* L = lab.data();
                for (int c = 0; c < 3; ++c) {
                    std::copy(target.row(c, y), target.row(c, y) + w, L + c * w);
                }
                transfer.apply(L, L + w, L + 2 * w, w);
                lab_row_to_rgb(L, L + w, L + 2 * w, w, profile, out.ptr<std::uint8_t>(y));
            }
        });
        return RgbImage::adopt(std::move(out));
    }

    // Each worker takes a band of columns over every row, so no row is blurred
    // twice; only the lightness of the columns within the blur's reach of a band
    // is transferred by both of its neighbours.
    const LabRowSource rows(target, transfer);
    const int context = edges == EdgeMode::wrapped ? GaussianKernel::coarse().reach() : 0;
    const WrappedRowSource wrapped(rows, context);
    const RowSource& source = edges == EdgeMode::wrapped ? static_cast<const RowSource&>(wrapped)
                                                         : static_cast<const RowSource&>(rows);
    const int bands = std::max(1, std::min(workers, w / kMinBandColumns));
    parallel_rows(w, bands, [&](int x0, int x1) {
        match_strip_with_structure(source, context, h, {x0, x1}, structure_strength, profile, out,
                                   {}, kTileColumns, edges);
    });
    return RgbImage::adopt(std::move(out));
}

}  // namespace lumarix
