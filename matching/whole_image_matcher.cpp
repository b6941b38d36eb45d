#include "matching/whole_image_matcher.hpp"

#include <algorithm>
#include <vector>

#include "colour/lab_rows.hpp"
#include "matching/gaussian_blur.hpp"
#include "matching/parallel_rows.hpp"
#include "matching/pixel_ops.hpp"
#include "matching/row_transfer.hpp"
#include "matching/structure_rows.hpp"

namespace lumarix {
namespace {

void transfer_rows_in_place(cv::Mat (&lab)[3], const RowTransfer& transfer, int begin, int end) {
    for (int y = begin; y < end; ++y) {
        transfer.apply(lab[0].ptr<float>(y), lab[1].ptr<float>(y), lab[2].ptr<float>(y),
                       lab[0].cols);
    }
}

// Column passes, the structure step and the way back to RGB for output rows
// [begin, end), reading the row-blurred planes.
void finish_rows(const cv::Mat (&lab)[3], const cv::Mat& coarse_rows, const cv::Mat& fine_rows,
                 double structure_strength, Profile profile, cv::Mat& out, int begin, int end) {
    constexpr int kGroup = StructureRowFinisher::kGroupRows;
    const int h = lab[0].rows;
    StructureRowFinisher finisher(lab[0].cols, structure_strength, profile);
    std::vector<const float*> coarse_taps, fine_taps;
    const auto tap_rows = [h](const cv::Mat& plane, int first, int count, int reach,
                              std::vector<const float*>& taps) {
        taps.resize(static_cast<std::size_t>(count + 2 * reach));
        for (int j = 0; j < count + 2 * reach; ++j) {
            taps[j] = plane.ptr<float>(reflect_101(first - reach + j, h));
        }
    };
    const float* rows[3][kGroup];
    std::uint8_t* out_rows[kGroup];
    for (int y0 = begin; y0 < end; y0 += kGroup) {
        const int count = std::min(kGroup, end - y0);
        tap_rows(coarse_rows, y0, count, GaussianKernel::coarse().reach(), coarse_taps);
        tap_rows(fine_rows, y0, count, GaussianKernel::fine().reach(), fine_taps);
        for (int g = 0; g < count; ++g) {
            for (int c = 0; c < 3; ++c) rows[c][g] = lab[c].ptr<float>(y0 + g);
            out_rows[g] = out.ptr<std::uint8_t>(y0 + g);
        }
        finisher.finish(count, lab[0].cols, coarse_taps.data(), fine_taps.data(), rows[0], rows[1],
                        rows[2], out_rows);
    }
}

}  // namespace

RgbImage match_whole_image(const RgbImage& target, const LabStats& reference_stats, Profile profile,
                           double grain_strength, double structure_strength, int workers) {
    const int h = target.rows(), w = target.cols();
    cv::Mat lab[3] = {cv::Mat(h, w, CV_32FC1), cv::Mat(h, w, CV_32FC1), cv::Mat(h, w, CV_32FC1)};
    std::vector<RowMoments> moments(static_cast<std::size_t>(h));
    parallel_rows(h, workers, [&](int begin, int end) {
        for (int y = begin; y < end; ++y) {
            float* L = lab[0].ptr<float>(y);
            float* a = lab[1].ptr<float>(y);
            float* b = lab[2].ptr<float>(y);
            rgb_row_to_lab(target.row(y), w, profile, L, a, b);
            moments[y] = row_moments(L, a, b, w);
        }
    });
    const LabStats target_stats = combine_row_moments(moments, w);

    const RowTransfer transfer(reference_stats, target_stats, grain_strength);
    const bool structure = structure_strength > kEnhancementGate;
    cv::Mat out(h, w, CV_8UC3);
    if (!structure) {
        parallel_rows(h, workers, [&](int begin, int end) {
            transfer_rows_in_place(lab, transfer, begin, end);
            for (int y = begin; y < end; ++y) {
                lab_row_to_rgb(lab[0].ptr<float>(y), lab[1].ptr<float>(y), lab[2].ptr<float>(y), w,
                               profile, out.ptr<std::uint8_t>(y));
            }
        });
        return RgbImage::adopt(std::move(out));
    }

    cv::Mat coarse_rows(h, w, CV_32FC1), fine_rows(h, w, CV_32FC1);
    parallel_rows(h, workers, [&](int begin, int end) {
        transfer_rows_in_place(lab, transfer, begin, end);
        const int reach = GaussianKernel::coarse().reach();
        const int fine_reach = GaussianKernel::fine().reach();
        std::vector<float> padded(static_cast<std::size_t>(w + 2 * reach));
        for (int y = begin; y < end; ++y) {
            std::copy(lab[0].ptr<float>(y), lab[0].ptr<float>(y) + w, padded.begin() + reach);
            mirror_row_ends(padded.data(), 0, w, w, reach);
            blur_padded_row(padded.data(), w, GaussianKernel::coarse(), coarse_rows.ptr<float>(y));
            blur_padded_row(padded.data() + (reach - fine_reach), w, GaussianKernel::fine(),
                            fine_rows.ptr<float>(y));
        }
    });
    parallel_rows(h, workers, [&](int begin, int end) {
        finish_rows(lab, coarse_rows, fine_rows, structure_strength, profile, out, begin, end);
    });
    return RgbImage::adopt(std::move(out));
}

}  // namespace lumarix
