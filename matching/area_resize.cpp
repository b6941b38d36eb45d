#include "matching/area_resize.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "parallel/parallel_rows.hpp"

namespace lumarix {

namespace {

struct Tap {
    int out;  // output index (times the channels along a row)
    int in;   // source index (times the channels along a row)
    float weight;
};

// The taps of every output cell along one axis, in cell order.
std::vector<Tap> cell_taps(int in_size, int out_size, int channels, double scale) {
    std::vector<Tap> taps;
    taps.reserve(static_cast<std::size_t>(in_size) * 2);
    for (int d = 0; d < out_size; ++d) {
        const double start = d * scale;
        const double end = start + scale;
        const double width = std::min(scale, in_size - start);
        int first = static_cast<int>(std::ceil(start));
        int last = static_cast<int>(std::floor(end));
        last = std::min(last, in_size - 1);
        first = std::min(first, last);
        if (first - start > 1e-3) {
            taps.push_back({d * channels, (first - 1) * channels,
                            static_cast<float>((first - start) / width)});
        }
        for (int s = first; s < last; ++s) {
            taps.push_back({d * channels, s * channels, static_cast<float>(1.0 / width)});
        }
        if (end - last > 1e-3) {
            taps.push_back(
                {d * channels, last * channels,
                 static_cast<float>(std::min(std::min(end - last, 1.0), width) / width)});
        }
    }
    return taps;
}

// starts[i] is the first tap of output i (counted in pixels of `channels`),
// starts[size] the end of the list.
std::vector<std::size_t> first_taps(const std::vector<Tap>& taps, int size, int channels) {
    std::vector<std::size_t> starts(static_cast<std::size_t>(size) + 1, taps.size());
    for (std::size_t k = taps.size(); k-- > 0;) {
        starts[static_cast<std::size_t>(taps[k].out / channels)] = k;
    }
    return starts;
}

std::uint8_t to_byte(float v) {
    const int rounded = static_cast<int>(std::lrint(v));  // ties to even, as OpenCV rounds
    return static_cast<std::uint8_t>(std::clamp(rounded, 0, 255));
}

}  // namespace

bool area_resize_is_own(cv::Size from, cv::Size to) {
    if (to.width < 1 || to.height < 1 || to.width > from.width || to.height > from.height) {
        return false;
    }
    const double scale_x = 1.0 / (static_cast<double>(to.width) / from.width);
    const double scale_y = 1.0 / (static_cast<double>(to.height) / from.height);
    const bool whole = std::abs(scale_x - cv::saturate_cast<int>(scale_x)) < DBL_EPSILON &&
                       std::abs(scale_y - cv::saturate_cast<int>(scale_y)) < DBL_EPSILON;
    return !whole;
}

cv::Mat area_resize(const cv::Mat& src, cv::Size to, int workers) {
    if (src.type() != CV_8UC3) throw std::invalid_argument("area_resize takes 8-bit RGB images");
    cv::Mat dst(to, CV_8UC3);
    if (!area_resize_is_own(src.size(), to)) {
        cv::resize(src, dst, to, 0.0, 0.0, cv::INTER_AREA);
        return dst;
    }
    constexpr int kChannels = 3;
    const double scale_x = 1.0 / (static_cast<double>(to.width) / src.cols);
    const double scale_y = 1.0 / (static_cast<double>(to.height) / src.rows);
    const std::vector<Tap> across = cell_taps(src.cols, to.width, kChannels, scale_x);
    const std::vector<Tap> down = cell_taps(src.rows, to.height, 1, scale_y);
    // Both lists are in output order: where each output pixel's and row's taps begin.
    const std::vector<std::size_t> pixel_start = first_taps(across, to.width, kChannels);
    const std::vector<std::size_t> row_start = first_taps(down, to.height, 1);

    const int width = to.width * kChannels;
    parallel_rows(to.height, workers, [&](int begin, int end) {
        std::vector<float> across_sum(static_cast<std::size_t>(width));
        std::vector<float> down_sum(static_cast<std::size_t>(width));
        int summed_row = -1;  // the source row that across_sum holds
        // Each pixel's taps in order from zero, held in registers: the same
        // additions as summing into a zeroed row.
        const auto sum_across = [&](int row) {
            const std::uint8_t* in = src.ptr<std::uint8_t>(row);
            for (int x = 0; x < to.width; ++x) {
                float s0 = 0.0f, s1 = 0.0f, s2 = 0.0f;
                for (std::size_t k = pixel_start[x]; k < pixel_start[x + 1]; ++k) {
                    const std::uint8_t* v = in + across[k].in;
                    const float a = across[k].weight;
                    s0 = s0 + v[0] * a;
                    s1 = s1 + v[1] * a;
                    s2 = s2 + v[2] * a;
                }
                across_sum[3 * x] = s0;
                across_sum[3 * x + 1] = s1;
                across_sum[3 * x + 2] = s2;
            }
            summed_row = row;
        };
        for (int y = begin; y < end; ++y) {
            for (std::size_t j = row_start[y]; j < row_start[y + 1]; ++j) {
                // A row shared by two output rows is summed across once.
                if (down[j].in != summed_row) sum_across(down[j].in);
                const float beta = down[j].weight;
                if (j == row_start[y]) {
                    for (int x = 0; x < width; ++x) down_sum[x] = beta * across_sum[x];
                } else {
                    for (int x = 0; x < width; ++x) down_sum[x] += beta * across_sum[x];
                }
            }
            std::uint8_t* out = dst.ptr<std::uint8_t>(y);
            for (int x = 0; x < width; ++x) out[x] = to_byte(down_sum[x]);
        }
    });
    return dst;
}

}  // namespace lumarix
