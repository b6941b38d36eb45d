#pragma once
// What the matching methods need to know of an image's Lab values, taken once
// per image (and area): the means and deviations always, the covariances for
// the linear method, and each channel's distribution for the histogram method.
//
// Everything is summed from runs of pixels in image order (rows, or the parts
// of rows that an area holds), and the histograms are whole counts, so the
// statistics have the same bits for every worker count.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <vector>

#include <opencv2/core/mat.hpp>

#include "colour/deep_image.hpp"
#include "colour/lab_image.hpp"
#include "colour/profiles.hpp"
#include "colour/rgb_image.hpp"
#include "matching/lab_stats.hpp"
#include "matching/match_params.hpp"

namespace lumarix {

// One channel's values counted in bins of equal width from `low`; values past
// either end count in the end bin. Where the values lie inside each bin is kept
// too, in whole steps of width / 2^offset_bits up from the bin's low edge: the
// sum of those offsets and of their squares, so a bin that holds one value
// knows it exactly and a bin of many knows their mean and spread. A histogram
// of counts alone (empty sums) is taken as spread evenly over each bin. The
// vectors hold the bins from `first` on, of the channel's `bins`.
struct ChannelHistogram {
    double low = 0.0;
    double width = 1.0;
    int offset_bits = 0;
    std::size_t bins = 0;
    std::size_t first = 0;
    std::vector<std::uint64_t> counts;
    std::vector<std::uint64_t> offset_sums;
    std::vector<std::uint64_t> offset_squares;

    bool has_offsets() const { return offset_bits > 0; }
    // The low edge of counts[k]'s bin.
    double bin_low(std::size_t k) const { return low + width * static_cast<double>(first + k); }
};

// The bins of each channel: L over [0, 100], a and b over [-256, 256], each
// 1/1024 wide (fine) or 1/128 (coarse), with offsets in steps of 2^-21; all of
// them held. Integer sums, so the histogram has the same bits however the
// pixels are split between workers. An area whose rectangle holds up to 2^22
// pixels is counted in the fine bins, where its values lie few to a bin; a
// larger one in the coarse bins, whose many values each bin's mean and spread
// describe closely enough, and whose counting stays in the processors' caches.
enum class HistogramBins { fine, coarse };
HistogramBins histogram_bins_for(std::int64_t pixels);
ChannelHistogram empty_histogram(int channel, HistogramBins bins);
// A histogram of channel c in the coarse bins, exactly: a fine one's bins and
// offsets added up into the coarse bins that hold them.
ChannelHistogram coarsened(const ChannelHistogram& h, int channel);
// The same histogram holding only the bins from its first filled one to its
// last (statistics are handed out so).
void keep_filled_bins(ChannelHistogram& h);

struct StatsNeeds {
    bool covariance = false;
    bool histograms = false;
};
StatsNeeds stats_needed(MatchMethod method);
inline constexpr StatsNeeds kEveryStatistic{true, true};

struct MatchStats {
    LabStats moments;
    std::int64_t pixels = 0;
    // The same moments in double precision, for pooling: the sums, and the
    // squared deviations about the image's own mean.
    std::array<double, 3> sum{};
    std::array<double, 3> squared_deviation{};
    bool has_covariance = false;
    std::array<double, 9> covariance{};  // row-major, population, of L, a, b
    bool has_histograms = false;
    std::array<ChannelHistogram, 3> histograms;
};

// The statistics of the pixels of `area` of an image of rgb's size under
// `profile`, on `workers` threads. Throws InputError for an area outside the
// image, a mask of another size, or an area that holds no pixel; RunStopped
// once `stop` is requested.
// The histograms are in the bins for the area's rectangle (histogram_bins_for)
// unless `bins` says which.
MatchStats match_stats_of_rgb(const RgbImage& rgb, Profile profile, const StatsArea& area,
                              StatsNeeds needs, int workers, const std::stop_token& stop = {},
                              std::optional<HistogramBins> bins = std::nullopt);
// The statistics of several images' areas taken together, as if they were
// one image; images in the order given. Each must hold what `needs` asks.
MatchStats pool_stats(std::span<const MatchStats> images, StatsNeeds needs);

// The same of an image of more than 8 bits a sample, converted sample by
// sample (colour/deep_lab_rows.hpp).
MatchStats match_stats_of_deep(const DeepImage& rgb, Profile profile, const StatsArea& area,
                               StatsNeeds needs, int workers, const std::stop_token& stop = {});
// Of an image at its own depth: match_stats_of_rgb or match_stats_of_deep.
MatchStats match_stats_of_samples(const ImageSamples& image, Profile profile, const StatsArea& area,
                                  StatsNeeds needs, int workers, const std::stop_token& stop = {});

MatchStats match_stats_of_lab(const LabImage& lab, const StatsArea& area, StatsNeeds needs,
                              int workers, std::optional<HistogramBins> bins = std::nullopt);

// The statistics of an image's area taken a few rows at a time, in any order and on several
// threads at once, as the rows become known (while the image is being decoded): the same bits as
// match_stats_of_rgb of the whole image. Each row is added once; rows outside the area count for
// nothing. `slots` threads may add at once, each under its own slot number.
class RowStats {
  public:
    // Throws InputError as match_stats_of_rgb does for the area.
    RowStats(int rows, int cols, const StatsArea& area, StatsNeeds needs, int slots,
             std::optional<HistogramBins> bins = std::nullopt);
    ~RowStats();
    RowStats(const RowStats&) = delete;
    RowStats& operator=(const RowStats&) = delete;

    // Adds rows [begin, end) of `rgb`, an image of the size given, under `profile`, on the
    // calling thread; no other thread may use `slot` meanwhile.
    void add_rgb_rows(const cv::Mat& rgb, Profile profile, int begin, int end, int slot);
    // The statistics once every row has been added. Throws InputError when the area holds no
    // pixel.
    MatchStats finish() const;

    // The rows the area reaches, [first_row, end_row).
    int first_row() const;
    int end_row() const;

    // The part of the work that adds rows; `lab(y, x0, n, L, a, b)` gives the Lab values of
    // columns [x0, x0 + n) of row y.
    using LabOfRow = std::function<void(int, int, int, float*, float*, float*)>;
    void add_rows(int begin, int end, int slot, const LabOfRow& lab);

  private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace lumarix
