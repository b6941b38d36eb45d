#include "matching/whole_image_matcher.hpp"

#include <algorithm>
#include <vector>

#include "colour/lab_rows.hpp"
#include "matching/gaussian_blur.hpp"
#include "matching/parallel_rows.hpp"
#include "matching/pixel_ops.hpp"

namespace lumarix {
namespace {

constexpr int kGroupRows = 8;

void transfer_rows_in_place(cv::Mat (&lab)[3], const ChannelTransfer (&move)[3], bool grain,
                            double grain_strength, int begin, int end) {
    const int w = lab[0].cols;
    for (int y = begin; y < end; ++y) {
        for (int c = 0; c < 3; ++c) {
            float* v = lab[c].ptr<float>(y);
            for (int x = 0; x < w; ++x) v[x] = move[c](v[x]);
        }
        if (grain) {
            float* L = lab[0].ptr<float>(y);
            for (int x = 0; x < w; ++x) L[x] = grain_value(L[x], grain_strength);
        }
    }
}

// Column pass of both blurs, the structure step and the conversion to RGB for
// output rows [begin, end), reading the row-blurred planes.
void finish_rows(const cv::Mat (&lab)[3], const cv::Mat& coarse_rows, const cv::Mat& fine_rows,
                 StructureWeights weights, Profile profile, cv::Mat& out, int begin, int end) {
    const int h = lab[0].rows, w = lab[0].cols;
    const GaussianKernel& ck = GaussianKernel::coarse();
    const GaussianKernel& fk = GaussianKernel::fine();
    std::vector<float> buf(static_cast<std::size_t>(2 * kGroupRows + 1) * w);
    float* coarse[kGroupRows];
    float* fine[kGroupRows];
    for (int g = 0; g < kGroupRows; ++g) {
        coarse[g] = buf.data() + static_cast<std::size_t>(g) * w;
        fine[g] = buf.data() + static_cast<std::size_t>(kGroupRows + g) * w;
    }
    float* L_out = buf.data() + static_cast<std::size_t>(2 * kGroupRows) * w;
    std::vector<const float*> taps;
    const auto tap_rows = [&](const cv::Mat& plane, int first, int count, int reach) {
        taps.resize(static_cast<std::size_t>(count + 2 * reach));
        for (int j = 0; j < count + 2 * reach; ++j) {
            taps[j] = plane.ptr<float>(reflect_101(first - reach + j, h));
        }
    };
    for (int y0 = begin; y0 < end; y0 += kGroupRows) {
        const int count = std::min(kGroupRows, end - y0);
        tap_rows(coarse_rows, y0, count, ck.reach());
        blur_column_rows(taps.data(), count, w, ck, coarse);
        tap_rows(fine_rows, y0, count, fk.reach());
        blur_column_rows(taps.data(), count, w, fk, fine);
        for (int g = 0; g < count; ++g) {
            const float* L = lab[0].ptr<float>(y0 + g);
            for (int x = 0; x < w; ++x) {
                L_out[x] = structure_value(L[x], coarse[g][x], fine[g][x], weights);
            }
            lab_row_to_rgb(L_out, lab[1].ptr<float>(y0 + g), lab[2].ptr<float>(y0 + g), w, profile,
                           out.ptr<std::uint8_t>(y0 + g));
        }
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

    const ChannelTransfer move[3] = {channel_transfer(reference_stats, target_stats, 0),
                                     channel_transfer(reference_stats, target_stats, 1),
                                     channel_transfer(reference_stats, target_stats, 2)};
    const bool grain = grain_strength > kEnhancementGate;
    const bool structure = structure_strength > kEnhancementGate;
    cv::Mat out(h, w, CV_8UC3);
    if (!structure) {
        parallel_rows(h, workers, [&](int begin, int end) {
            transfer_rows_in_place(lab, move, grain, grain_strength, begin, end);
            for (int y = begin; y < end; ++y) {
                lab_row_to_rgb(lab[0].ptr<float>(y), lab[1].ptr<float>(y), lab[2].ptr<float>(y), w,
                               profile, out.ptr<std::uint8_t>(y));
            }
        });
        return RgbImage::adopt(std::move(out));
    }

    cv::Mat coarse_rows(h, w, CV_32FC1), fine_rows(h, w, CV_32FC1);
    parallel_rows(h, workers, [&](int begin, int end) {
        transfer_rows_in_place(lab, move, grain, grain_strength, begin, end);
        for (int y = begin; y < end; ++y) {
            blur_row(lab[0].ptr<float>(y), w, GaussianKernel::coarse(), coarse_rows.ptr<float>(y));
            blur_row(lab[0].ptr<float>(y), w, GaussianKernel::fine(), fine_rows.ptr<float>(y));
        }
    });
    const StructureWeights weights = structure_weights(structure_strength);
    parallel_rows(h, workers, [&](int begin, int end) {
        finish_rows(lab, coarse_rows, fine_rows, weights, profile, out, begin, end);
    });
    return RgbImage::adopt(std::move(out));
}

}  // namespace lumarix
