/*
 * Gathers the Lab statistics of an image or a part of it: moments, and on request covariances and
 * histograms. The match_stats_of functions supply a row converter to stats_over, which shares the
 * area's rows among tasks, each with its own slot of a RowStats. add_rows files moments by row and
 * counts histograms by slot; finish, called once the tasks are done, merges floating-point sums in
 * row order and histograms as integers, so the number of workers does not change the result.
 * pool_stats merges finished statistics of several images by the same arithmetic.
 */
#include "matching/match_stats.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include "colour/deep_lab_rows.hpp"
#include "colour/failures.hpp"
#include "colour/lab_rows.hpp"
#include "colour/simd_clones.hpp"
#include "matching/run_stop.hpp"
#include "parallel/task_pool.hpp"

namespace lumarix {
namespace {

// Offsets are counted in steps of 2^-kStepBits of a Lab unit, in bins of
// either width.
constexpr int kStepBits = 21;
// Bins of 1/1024 and 1/128 of a Lab unit. What is left of the 21 step bits, 11 or 14, is the
// offset inside a bin.
constexpr int kFineBinBits = 10, kCoarseBinBits = 7;
// An area whose rectangle holds more pixels than this is counted in the coarse bins.
constexpr std::int64_t kMostFinePixels = std::int64_t{1} << 22;

int bin_bits(HistogramBins bins) {
    return bins == HistogramBins::fine ? kFineBinBits : kCoarseBinBits;
}

// Channel c's bins, none of them held.
ChannelHistogram empty_bins(int channel, HistogramBins bins) {
    // Sets only the layout; the count arrays stay empty until histogram_over sizes them.
    ChannelHistogram h;
    h.low = channel == 0 ? 0.0 : -256.0;
    const double high = channel == 0 ? 100.0 : 256.0;
    const double per_unit = std::ldexp(1.0, bin_bits(bins));
    h.width = 1.0 / per_unit;
    h.offset_bits = kStepBits - bin_bits(bins);
    // L spans 100 units and a and b 512 each: 102400 and 524288 fine bins, or 12800 and 65536
    // coarse ones.
    h.bins = static_cast<std::size_t>((high - h.low) * per_unit);
    return h;
}

// The whole steps of 2^-kStepBits units above `low` where n values lie, at
// most last_step (NaN at step 0). Exact in double: a float less an integer,
// times a power of two; the largest step is below 2^31.
LUMARIX_SIMD_CLONES
void steps_of(const float* v, int n, double low, double last_step, std::int32_t* steps) {
    const double steps_per_unit = std::ldexp(1.0, kStepBits);
    for (int x = 0; x < n; ++x) {
        double d = (static_cast<double>(v[x]) - low) * steps_per_unit;
        // The comparison is written so that NaN fails it and becomes 0. Both clamps must come
        // before the cast, since converting a double outside the integer's range is undefined.
        d = d > 0.0 ? d : 0.0;
        d = d < last_step ? d : last_step;
        steps[x] = static_cast<std::int32_t>(d);
    }
}

// One channel's histogram as it is being counted: each bin's count, sum of
// offsets and sum of squared offsets side by side, over the range of bins the
// worker's pixels have filled so far (widened as new values arrive), so that
// it holds, and its caches see, only that part of the channel's bins.
class HistogramCounter {
  public:
    // The lower edge has to equal the one empty_bins gives the channel, because add_to later
    // writes these counts into a histogram laid out by it.
    HistogramCounter(int channel, HistogramBins bins)
        : low_(channel == 0 ? 0.0 : -256.0),
          offset_bits_(kStepBits - bin_bits(bins)),
          bins_(static_cast<std::int32_t>(empty_bins(channel, bins).bins)) {}

    // Works in batches: steps first, then their least and greatest, so that hold widens the range
    // once and the counting loop needs no bounds test.
    void add(const float* v, int n) {
        const int bits = offset_bits_;
        const std::int32_t mask = (std::int32_t{1} << bits) - 1;
        // The top edge belongs to the last bin. An L of 100 would be step 209715200, one past the
        // end; held to 209715199 it falls in fine bin 102399.
        const double last_step =
            static_cast<double>((static_cast<std::int64_t>(bins_) << bits) - 1);
        std::int32_t steps[kStepsAtOnce];
        for (int x0 = 0; x0 < n; x0 += kStepsAtOnce) {
            const int k = std::min(kStepsAtOnce, n - x0);
            steps_of(v + x0, k, low_, last_step, steps);
            std::int32_t least = steps[0], most = steps[0];
            for (int x = 1; x < k; ++x) {
                least = std::min(least, steps[x]);
                most = std::max(most, steps[x]);
            }
            // With 11 offset bits, step 2100000 is bin 1025 and offset 800, as 1025 x 2048 =
            // 2099200.
            hold(least >> bits, most >> bits);
            // Taken only after hold, which may replace the storage and move first_.
            std::array<std::uint64_t, 3>* const bins = sums_.data();
            for (int x = 0; x < k; ++x) {
                std::array<std::uint64_t, 3>& b = bins[(steps[x] >> bits) - first_];
                const auto offset = static_cast<std::uint64_t>(steps[x] & mask);
                b[0] += 1;
                b[1] += offset;
                // An offset is below 2^14 and its square below 2^28, so 64 bits have room for the
                // squares of 2^36 pixels in one bin.
                b[2] += offset * offset;
            }
        }
    }
    // The bins filled, [first, end); empty when none is.
    std::pair<std::size_t, std::size_t> filled() const {
        // The range held has spare room at both ends, so the zero counts there are trimmed off. If
        // nothing was counted the two ends meet, which finish tests for.
        std::size_t a = 0, b = sums_.size();
        while (a < b && sums_[a][0] == 0) ++a;
        while (b > a && sums_[b - 1][0] == 0) --b;
        const auto f = static_cast<std::size_t>(first_);
        return {f + a, f + b};
    }
    // h must already hold every bin that filled() reports.
    void add_to(ChannelHistogram& h) const {
        for (std::size_t i = 0; i < sums_.size(); ++i) {
            // More than a saving: an empty bin in the spare room may lie outside h's range, where
            // j would be no valid index.
            if (sums_[i][0] == 0) continue;
            const std::size_t j = static_cast<std::size_t>(first_) + i - h.first;
            h.counts[j] += sums_[i][0];
            h.offset_sums[j] += sums_[i][1];
            h.offset_squares[j] += sums_[i][2];
        }
    }

  private:
    // Widens the range held to take in bins [least, most], with room either
    // side, a quarter of what it held at least, so that it seldom widens again.
    void hold(std::int32_t least, std::int32_t most) {
        // For a first batch in bins 1000 to 1010 the range becomes [744, 1267). A later bin 700
        // widens it to [444, 1523), both ends moving by the room of 256.
        const auto end = first_ + static_cast<std::int32_t>(sums_.size());
        if (!sums_.empty() && least >= first_ && most < end) return;
        const std::int32_t room = std::max(kRoom, static_cast<std::int32_t>(sums_.size() / 4));
        const std::int32_t from =
            std::max(0, (sums_.empty() ? least : std::min(least, first_)) - room);
        const std::int32_t to =
            std::min(bins_, (sums_.empty() ? most + 1 : std::max(most + 1, end)) + room);
        // The new bins start at zero, and the old ones are copied in at first_ - from, so each
        // count keeps its bin. first_ may change only after that copy.
        std::vector<std::array<std::uint64_t, 3>> wider(static_cast<std::size_t>(to - from));
        if (!sums_.empty()) std::copy(sums_.begin(), sums_.end(), wider.begin() + (first_ - from));
        sums_.swap(wider);
        first_ = from;
    }

    static constexpr int kStepsAtOnce = 256;
    static constexpr std::int32_t kRoom = 256;
    double low_;
    int offset_bits_;
    std::int32_t bins_;
    std::int32_t first_ = 0;  // the bin of sums_[0]
    std::vector<std::array<std::uint64_t, 3>> sums_;
};

// An empty histogram of h's bins holding [first, end).
ChannelHistogram histogram_over(const ChannelHistogram& h, std::size_t first, std::size_t end) {
    // Copies the layout and allocates zeroed arrays for the given range alone; first == end gives
    // a histogram that holds nothing.
    ChannelHistogram out;
    out.low = h.low;
    out.width = h.width;
    out.offset_bits = h.offset_bits;
    out.bins = h.bins;
    out.first = first;
    out.counts.assign(end - first, 0);
    if (h.has_offsets()) {
        out.offset_sums.assign(end - first, 0);
        out.offset_squares.assign(end - first, 0);
    }
    return out;
}

// Adds bin by bin over the union of both ranges: [10, 20) and [15, 40) give [10, 40).
void add_histogram(const ChannelHistogram& from, ChannelHistogram& to) {
    // Exact comparison of the doubles is sound here, since empty_bins makes the widths powers of
    // two and the lower edges whole numbers.
    if (from.bins != to.bins || from.low != to.low || from.width != to.width ||
        from.offset_bits != to.offset_bits || from.has_offsets() != to.has_offsets()) {
        throw std::logic_error("histograms of different bins");
    }
    const std::size_t first = std::min(from.first, to.first);
    const std::size_t end = std::max(from.first + from.counts.size(), to.first + to.counts.size());
    // Summed into a third histogram, because `to` is itself one of the two being read.
    ChannelHistogram sum = histogram_over(to, first, end);
    for (const ChannelHistogram* h : {static_cast<const ChannelHistogram*>(&to), &from}) {
        for (std::size_t i = 0; i < h->counts.size(); ++i) {
            const std::size_t k = h->first + i - first;
            sum.counts[k] += h->counts[i];
            if (sum.has_offsets()) {
                sum.offset_sums[k] += h->offset_sums[i];
                sum.offset_squares[k] += h->offset_squares[i];
            }
        }
    }
    to = std::move(sum);
}

// The moments of one run of pixels, and the products of its channels' deviations
// about the run's own means: (L, a), (L, b), (a, b).
struct Run {
    RowMoments moments;
    // Stays zero unless covariances were asked for.
    std::array<double, 3> cross{};
};

// The products of blocks of pixels are made on vectors; their sums are then
// taken one pixel after another, in the order of the pixels, as always.
LUMARIX_SIMD_CLONES
void deviation_products(const float* L, const float* a, const float* b, int n, double mL, double ma,
                        double mb, double* La, double* Lb, double* ab) {
    for (int x = 0; x < n; ++x) {
        const double dL = static_cast<double>(L[x]) - mL;
        const double da = static_cast<double>(a[x]) - ma;
        const double db = static_cast<double>(b[x]) - mb;
        La[x] = dL * da;
        Lb[x] = dL * db;
        ab[x] = da * db;
    }
}

// n must be above 0 and m must be the moments of these same pixels, since the means come from its
// sums.
std::array<double, 3> cross_deviations(const float* L, const float* a, const float* b, int n,
                                       const RowMoments& m) {
    // Bounds the scratch arrays on the stack. The block length does not affect the result, as the
    // sums run on from block to block in pixel order.
    constexpr int kBlock = 128;
    const double count = static_cast<double>(n);
    const double mL = m.sum[0] / count, ma = m.sum[1] / count, mb = m.sum[2] / count;
    double La[kBlock], Lb[kBlock], ab[kBlock];
    std::array<double, 3> c{};
    for (int x0 = 0; x0 < n; x0 += kBlock) {
        const int k = std::min(kBlock, n - x0);
        deviation_products(L + x0, a + x0, b + x0, k, mL, ma, mb, La, Lb, ab);
        for (int x = 0; x < k; ++x) {
            c[0] += La[x];
            c[1] += Lb[x];
            c[2] += ab[x];
        }
    }
    return c;
}

// The pixels of the area, row by row: runs [x0, x1) of columns.
class AreaRuns {
  public:
    // Checks the rectangle and the mask once, so that the loops over rows can index without tests.
    // `area` is kept by reference and must outlive this object.
    AreaRuns(int rows, int cols, const StatsArea& area) : area_(area) {
        const PixelRect whole{0, 0, cols, rows};
        // No region means the whole image; one without rows or columns then fails the size test
        // below.
        rect_ = area.region.value_or(whole);
        if (rect_.width < 1 || rect_.height < 1 || rect_.x < 0 || rect_.y < 0 ||
            rect_.x + rect_.width > cols || rect_.y + rect_.height > rows) {
            throw InputError("the statistics region " + std::to_string(rect_.width) + "x" +
                             std::to_string(rect_.height) + "+" + std::to_string(rect_.x) + "+" +
                             std::to_string(rect_.y) + " is not inside the " +
                             std::to_string(cols) + "x" + std::to_string(rows) + " image");
        }
        // The mask has to match the image, not the rectangle, because runs() indexes it by image
        // row and column.
        if (area.mask &&
            (area.mask->rows != rows || area.mask->cols != cols || area.mask->type() != CV_8UC1)) {
            throw InputError("the statistics mask is " + std::to_string(area.mask->cols) + "x" +
                             std::to_string(area.mask->rows) + ", the image " +
                             std::to_string(cols) + "x" + std::to_string(rows));
        }
    }
    int first_row() const { return rect_.y; }
    int end_row() const { return rect_.y + rect_.height; }
    int x0() const { return rect_.x; }
    int width() const { return rect_.width; }
    // The pixels of the area's rectangle; a mask may leave some out.
    std::int64_t pixels_bound() const {
        // Widened before multiplying, so a large rectangle does not overflow int. The bin width is
        // chosen from this bound, without reading the mask.
        return static_cast<std::int64_t>(rect_.width) * static_cast<std::int64_t>(rect_.height);
    }

    // Calls run(begin, end) for each run of row y's pixels that the area holds.
    template <class Fn>
    void runs(int y, Fn&& run) const {
        // `run` gets image columns, from left to right. A row where the mask holds nothing makes
        // no call.
        const int begin = rect_.x, end = rect_.x + rect_.width;
        if (!area_.mask) {
            run(begin, end);
            return;
        }
        const std::uint8_t* m = area_.mask->ptr<std::uint8_t>(y);
        // Mask values 0 200 255 90 128 in columns 0 to 4 give the runs [1, 3) and [4, 5).
        for (int x = begin; x < end;) {
            while (x < end && m[x] < 128) ++x;
            const int start = x;
            while (x < end && m[x] >= 128) ++x;
            // Values below 128 up to the end of the row leave x at start, which is no run.
            if (x > start) run(start, x);
        }
    }

  private:
    const StatsArea& area_;
    PixelRect rect_;
};

// Rows converted, and their moments taken, together.
constexpr int kRowsAtOnce = 4;

// `lab(y, x0, n, L, a, b)` gives the Lab values of columns [x0, x0 + n) of row y.
MatchStats stats_over(int rows, int cols, const StatsArea& area, StatsNeeds needs, int workers,
                      const std::stop_token& stop, const RowStats::LabOfRow& lab,
                      std::optional<HistogramBins> bins = std::nullopt) {
    // Built here for the row range; a bad area throws before any task exists. RowStats builds its
    // own from the same area.
    const AreaRuns area_runs(rows, cols, area);
    const int first = area_runs.first_row(), count = area_runs.end_row() - first;
    // No more parts than rows, so none is empty, and at least one even if workers is 0 or less.
    const int parts = std::max(1, std::min(workers, count));
    RowStats stats(rows, cols, area, needs, parts, bins);
    std::vector<std::function<void()>> tasks;
    for (int p = 0; p < parts; ++p) {
        // Ten rows in three parts become 0 to 3, 3 to 6 and 6 to 10: neighbours share a bound, so
        // no row is lost or taken twice. The product is made in long long because count x p could
        // pass the range of int.
        const int begin = first + static_cast<int>(static_cast<long long>(count) * p / parts);
        const int end = first + static_cast<int>(static_cast<long long>(count) * (p + 1) / parts);
        // p, begin and end are copied, as they are gone when the task runs; the rest outlives the
        // pool call below.
        tasks.emplace_back([&, p, begin, end] {
            // A stop request is looked for every 8 rows. That is a multiple of kRowsAtOnce, so
            // batches are cut short only at the end of a part.
            for (int y = begin; y < end; y += 8) {
                throw_if_stopped(stop);
                // The part number serves as the slot, which gives each task its own buffer and
                // counters.
                stats.add_rows(y, std::min(end, y + 8), p, lab);
            }
        });
    }
    run_task_pool(tasks);
    return stats.finish();
}

}  // namespace

// The order of the members matters, as they are initialised in the order declared: area_runs
// refers to area, and bins and row_runs are worked out from area_runs.
struct RowStats::State {
    State(int rows, int cols, const StatsArea& given, StatsNeeds asked, int slots,
          std::optional<HistogramBins> chosen)
        : area(given),
          area_runs(rows, cols, area),
          needs(asked),
          bins(chosen.value_or(histogram_bins_for(area_runs.pixels_bound()))),
          row_runs(static_cast<std::size_t>(area_runs.end_row() - area_runs.first_row())),
          slot_histograms(asked.histograms ? static_cast<std::size_t>(std::max(1, slots)) : 0),
          slot_rows(static_cast<std::size_t>(std::max(1, slots))) {}

    StatsArea area;  // held here: the runs refer to it
    AreaRuns area_runs;
    StatsNeeds needs;
    HistogramBins bins;                      // of the histograms, from the area's rectangle
    // One entry per row, sized in advance, so threads adding different rows touch different
    // vectors.
    std::vector<std::vector<Run>> row_runs;  // the area's rows from its first
    // Empty when no histograms are asked for. Otherwise a slot gets its three counters, L, a and
    // b, with its first rows.
    std::vector<std::vector<HistogramCounter>> slot_histograms;
    std::vector<std::vector<float>> slot_rows;  // room for a row's Lab values, per slot
};

RowStats::RowStats(int rows, int cols, const StatsArea& area, StatsNeeds needs, int slots,
                   std::optional<HistogramBins> bins)
    : state_(std::make_unique<State>(rows, cols, area, needs, slots, bins)) {}

// Defined after State, because unique_ptr can destroy only a complete type.
RowStats::~RowStats() = default;

int RowStats::first_row() const {
    return state_->area_runs.first_row();
}
int RowStats::end_row() const {
    return state_->area_runs.end_row();
}

// The image holds interleaved bytes, three to a pixel, hence the start at 3 * x0.
void RowStats::add_rgb_rows(const cv::Mat& rgb, Profile profile, int begin, int end, int slot) {
    add_rows(begin, end, slot, [&](int y, int x0, int n, float* L, float* a, float* b) {
        rgb_row_to_lab(rgb.ptr<std::uint8_t>(y) + 3 * x0, n, profile, L, a, b);
    });
}

// begin and end are image rows and are cut to the area, so strips that reach past it are fine.
// Calls running at the same time need different slots and different rows. A row must be added once
// only, as a second time would append its runs again and count its pixels twice.
void RowStats::add_rows(int begin, int end, int slot, const LabOfRow& lab) {
    State& s = *state_;
    const AreaRuns& area_runs = s.area_runs;
    begin = std::max(begin, area_runs.first_row());
    end = std::min(end, area_runs.end_row());
    if (begin >= end) return;
    const int w = area_runs.width(), x0 = area_runs.x0();
    // Without a mask every row is one run of the area's width, and the moments
    // of a few rows are taken at once.
    const bool whole_rows = !s.area.mask;
    std::vector<float>& buf = s.slot_rows[static_cast<std::size_t>(slot)];
    // Room for four rows of three planes. After the slot's first call the size is already right
    // and nothing is allocated.
    buf.resize(3 * static_cast<std::size_t>(kRowsAtOnce) * static_cast<std::size_t>(w));
    std::vector<HistogramCounter>* hist = nullptr;
    if (s.needs.histograms) {
        hist = &s.slot_histograms[static_cast<std::size_t>(slot)];
        if (hist->empty()) {
            for (int c = 0; c < 3; ++c) hist->emplace_back(c, s.bins);
        }
    }
    float* L[kRowsAtOnce];
    float* a[kRowsAtOnce];
    float* b[kRowsAtOnce];
    RowMoments whole[kRowsAtOnce];
    for (int y0 = begin; y0 < end; y0 += kRowsAtOnce) {
        const int k = std::min(kRowsAtOnce, end - y0);
        for (int j = 0; j < k; ++j) {
            L[j] = buf.data() + 3 * static_cast<std::size_t>(w) * static_cast<std::size_t>(j);
            a[j] = L[j] + w;
            b[j] = a[j] + w;
            // The full width of the rectangle is converted even under a mask; the runs then pick
            // their pixels out of the buffer.
            lab(y0 + j, x0, w, L[j], a[j], b[j]);
        }
        if (whole_rows) row_moments_of_rows(L, a, b, k, w, whole);
        for (int j = 0; j < k; ++j) {
            const int y = y0 + j;
            std::vector<Run>& out = s.row_runs[static_cast<std::size_t>(y - area_runs.first_row())];
            area_runs.runs(y, [&](int r0, int r1) {
                // Runs are in image columns, while the buffer starts at column x0: with x0 = 100,
                // the run [130, 150) is 20 values from index 30.
                const int o = r0 - x0, n = r1 - r0;
                Run run;
                // The batched moments fit only when the run is the whole row; a masked run needs
                // moments of its own pixels.
                run.moments = whole_rows ? whole[j] : row_moments(L[j] + o, a[j] + o, b[j] + o, n);
                if (s.needs.covariance) {
                    run.cross = cross_deviations(L[j] + o, a[j] + o, b[j] + o, n, run.moments);
                }
                if (hist) {
                    const float* ch[3] = {L[j] + o, a[j] + o, b[j] + o};
                    for (int c = 0; c < 3; ++c) (*hist)[c].add(ch[c], n);
                }
                // Appended from left to right, the order in which finish adds the runs up.
                out.push_back(run);
            });
        }
    }
}

// Call it after every add_rows call has returned, since it reads all rows and slots without a
// lock.
MatchStats RowStats::finish() const {
    const State& st = *state_;
    const StatsNeeds needs = st.needs;
    const std::vector<std::vector<Run>>& row_runs = st.row_runs;
    // Flattened by row and then by run, whichever thread added them, which fixes the order of the
    // floating-point additions.
    std::vector<RowMoments> moments;
    for (const std::vector<Run>& row : row_runs) {
        for (const Run& r : row) moments.push_back(r.moments);
    }
    MatchStats s;
    for (const RowMoments& m : moments) s.pixels += m.count;
    // A checked rectangle has pixels, so with all rows added only a mask can lead here.
    if (s.pixels == 0) throw InputError("the statistics area holds no pixel");
    s.moments = combine_row_moments(moments);
    const double n = static_cast<double>(s.pixels);
    std::array<double, 3> mean{};
    for (const RowMoments& m : moments) {
        // Sums and squared deviations are kept in double beside the float moments, because
        // pool_stats builds on them.
        for (int c = 0; c < 3; ++c) s.sum[c] += m.sum[c];
    }
    for (int c = 0; c < 3; ++c) mean[c] = s.sum[c] / n;
    for (const RowMoments& m : moments) {
        if (m.count == 0) continue;
        const double k = static_cast<double>(m.count);
        for (int c = 0; c < 3; ++c) {
            const double shift = m.sum[c] / k - mean[c];
            s.squared_deviation[c] += m.squared_deviation[c] + k * (shift * shift);
        }
    }
    if (needs.covariance) {
        // A 3 x 3 matrix by rows, entry (i, j) at 3 * i + j. The diagonal is therefore at 4 * c,
        // and only it and the upper half are filled.
        std::array<double, 9> sums{};
        for (const std::vector<Run>& row : row_runs) {
            for (const Run& r : row) {
                if (r.moments.count == 0) continue;
                const double k = static_cast<double>(r.moments.count);
                std::array<double, 3> shift{};
                for (int c = 0; c < 3; ++c) shift[c] = r.moments.sum[c] / k - mean[c];
                for (int c = 0; c < 3; ++c) {
                    sums[4 * c] += r.moments.squared_deviation[c] + k * shift[c] * shift[c];
                }
                // The same order as Run::cross.
                const int pairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
                for (int q = 0; q < 3; ++q) {
                    const int i = pairs[q][0], j = pairs[q][1];
                    // The product form of the shift to the common mean: two runs of two pixels
                    // with L shifts of -2 and 2 and a shifts of -1 and 1 add 2 x 2 + 2 x 2 = 8 to
                    // their own products.
                    sums[3 * i + j] += r.cross[q] + k * shift[i] * shift[j];
                }
            }
        }
        for (int i = 0; i < 3; ++i) {
            for (int j = i; j < 3; ++j) {
                // Divided by the pixel count itself, not one less, and mirrored into the lower
                // half.
                s.covariance[3 * i + j] = s.covariance[3 * j + i] = sums[3 * i + j] / n;
            }
        }
        s.has_covariance = true;
    }
    if (needs.histograms) {
        for (int c = 0; c < 3; ++c) {
            // Only the bins some pixel fills, from the first to the last.
            std::size_t first = SIZE_MAX, end = 0;
            for (const auto& part : st.slot_histograms) {
                // A slot that was given no rows has no counters to index.
                if (part.empty()) continue;
                const auto [a, b] = part[static_cast<std::size_t>(c)].filled();
                if (a == b) continue;
                first = std::min(first, a);
                end = std::max(end, b);
            }
            const ChannelHistogram whole = empty_bins(c, st.bins);
            // The range must be settled over all slots before any is added, as add_to does not
            // widen it. If no bin was filled, first is still SIZE_MAX and the range becomes [0,
            // 0).
            s.histograms[c] = histogram_over(whole, first < end ? first : 0, first < end ? end : 0);
            for (const auto& part : st.slot_histograms) {
                if (!part.empty()) part[static_cast<std::size_t>(c)].add_to(s.histograms[c]);
            }
        }
        s.has_histograms = true;
    }
    return s;
}

// The limit itself is still fine: 2048 x 2048 pixels are 2^22 and get fine bins, one row more gets
// coarse ones.
HistogramBins histogram_bins_for(std::int64_t pixels) {
    return pixels <= kMostFinePixels ? HistogramBins::fine : HistogramBins::coarse;
}

// Merges fine bins into coarse ones in whole numbers, with the result that counting in coarse bins
// would have given. A histogram without offsets, or one already as wide, comes back unchanged.
ChannelHistogram coarsened(const ChannelHistogram& h, int channel) {
    const ChannelHistogram coarse = empty_bins(channel, HistogramBins::coarse);
    if (!h.has_offsets() || h.width >= coarse.width) return h;
    // Eight fine bins make a coarse one, and the offset grows by 14 - 11 = 3 bits. The check below
    // makes sure that the two agree and that the edges line up.
    const auto merged = static_cast<std::size_t>(std::llround(coarse.width / h.width));
    const int shift = coarse.offset_bits - h.offset_bits;
    if (h.low != coarse.low || merged != (std::size_t{1} << shift) ||
        h.bins != coarse.bins * merged) {
        throw std::logic_error("histograms of different bins");
    }
    // With no bins held, the size less 1 below would wrap round.
    if (h.counts.empty()) return histogram_over(coarse, 0, 0);
    // Twenty bins from 1000 end at 1019 and fall in the coarse bins [125, 128).
    const std::size_t first = h.first / merged, end = (h.first + h.counts.size() - 1) / merged + 1;
    ChannelHistogram out = histogram_over(coarse, first, end);
    for (std::size_t i = 0; i < h.counts.size(); ++i) {
        const std::size_t j = h.first + i;
        // Each offset from the wider bin's edge: k more whole steps of a narrow bin.
        const std::uint64_t k = static_cast<std::uint64_t>(j % merged) << h.offset_bits;
        const std::uint64_t n = h.counts[i], sum = h.offset_sums[i];
        const std::size_t o = j / merged - first;
        out.counts[o] += n;
        // Follows from (k + offset) summed over the n pixels, and the next line from its square.
        // Fine bin 1003 is the fourth of its eight, so k = 3 x 2048 = 6144; offsets 10 and 20 then
        // sum to 2 x 6144 + 30 = 12318.
        out.offset_sums[o] += n * k + sum;
        out.offset_squares[o] += n * k * k + 2 * k * sum + h.offset_squares[i];
    }
    return out;
}

// Holds every bin of the channel at zero, unlike empty_bins, which holds none.
ChannelHistogram empty_histogram(int channel, HistogramBins bins) {
    const ChannelHistogram h = empty_bins(channel, bins);
    return histogram_over(h, 0, h.bins);
}

// Cuts zero counts off both ends and leaves those in between. With no count at all, a reaches the
// end and the result holds no bins.
void keep_filled_bins(ChannelHistogram& h) {
    std::size_t a = 0, b = h.counts.size();
    while (a < b && h.counts[a] == 0) ++a;
    while (b > a && h.counts[b - 1] == 0) --b;
    ChannelHistogram out = histogram_over(h, h.first + a, h.first + b);
    std::copy(h.counts.begin() + static_cast<std::ptrdiff_t>(a),
              h.counts.begin() + static_cast<std::ptrdiff_t>(b), out.counts.begin());
    if (h.has_offsets()) {
        std::copy(h.offset_sums.begin() + static_cast<std::ptrdiff_t>(a),
                  h.offset_sums.begin() + static_cast<std::ptrdiff_t>(b), out.offset_sums.begin());
        std::copy(h.offset_squares.begin() + static_cast<std::ptrdiff_t>(a),
                  h.offset_squares.begin() + static_cast<std::ptrdiff_t>(b),
                  out.offset_squares.begin());
    }
    h = std::move(out);
}

// Weighs each image by its pixels, as if all were one image. It works from the double sums and
// makes the float moments afresh.
MatchStats pool_stats(std::span<const MatchStats> images, StatsNeeds needs) {
    MatchStats s;
    for (const MatchStats& m : images) {
        s.pixels += m.pixels;
        for (int c = 0; c < 3; ++c) s.sum[c] += m.sum[c];
        if ((needs.covariance && !m.has_covariance) || (needs.histograms && !m.has_histograms)) {
            throw std::logic_error("pooled statistics need every image's");
        }
    }
    // Also catches an empty span, so images.front() below is valid.
    if (s.pixels == 0) throw InputError("no pixels to pool");
    const double n = static_cast<double>(s.pixels);
    std::array<double, 3> mean{};
    for (int c = 0; c < 3; ++c) mean[c] = s.sum[c] / n;
    std::array<double, 9> cov{};
    for (const MatchStats& m : images) {
        if (m.pixels == 0) continue;
        const double k = static_cast<double>(m.pixels);
        std::array<double, 3> shift{};
        for (int c = 0; c < 3; ++c) shift[c] = m.sum[c] / k - mean[c];
        for (int c = 0; c < 3; ++c)
            s.squared_deviation[c] += m.squared_deviation[c] + k * (shift[c] * shift[c]);
        for (int i = 0; i < 9; ++i) {
            // A covariance is already divided by its image's pixels; times k it is a sum again.
            // Entry i belongs to channels i / 3 and i % 3, so 5 is a with b.
            cov[i] += k * (m.covariance[i] + shift[i / 3] * shift[i % 3]);
        }
    }
    for (int c = 0; c < 3; ++c) {
        s.moments.mean[c] = static_cast<float>(mean[c]);
        s.moments.deviation[c] =
            static_cast<float>(std::sqrt(s.squared_deviation[c] / n)) + kDeviationGuard;
    }
    if (needs.covariance) {
        for (int i = 0; i < 9; ++i) s.covariance[i] = cov[i] / n;
        s.has_covariance = true;
    }
    if (needs.histograms) {
        for (int c = 0; c < 3; ++c) {
            // Images counted in bins of both widths are pooled in the coarse ones.
            bool mixed = false;
            for (const MatchStats& m : images) {
                mixed = mixed || m.histograms[c].width != images.front().histograms[c].width;
            }
            const auto bins_of = [&](const MatchStats& m) {
                // Returns a copy either way, so the images passed in stay as they are.
                return mixed ? coarsened(m.histograms[c], c) : m.histograms[c];
            };
            // The first image's histogram is the start of the sum, and the others are added to it.
            s.histograms[c] = bins_of(images.front());
            for (std::size_t i = 1; i < images.size(); ++i) {
                add_histogram(bins_of(images[i]), s.histograms[c]);
            }
        }
        s.has_histograms = true;
    }
    return s;
}

// At most one flag is set. mean_deviation sets neither, as the moments are gathered in any case.
StatsNeeds stats_needed(MatchMethod method) {
    return {method == MatchMethod::linear, method == MatchMethod::histogram};
}

MatchStats match_stats_of_rgb(const RgbImage& rgb, Profile profile, const StatsArea& area,
                              StatsNeeds needs, int workers, const std::stop_token& stop,
                              std::optional<HistogramBins> bins) {
    return stats_over(
        rgb.rows(), rgb.cols(), area, needs, workers, stop,
        [&](int y, int x0, int n, float* L, float* a, float* b) {
            rgb_row_to_lab(rgb.row(y) + 3 * x0, n, profile, L, a, b);
        },
        bins);
}

MatchStats match_stats_of_deep(const DeepImage& rgb, Profile profile, const StatsArea& area,
                               StatsNeeds needs, int workers, const std::stop_token& stop) {
    return stats_over(rgb.rows(), rgb.cols(), area, needs, workers, stop,
                      [&](int y, int x0, int n, float* L, float* a, float* b) {
                          // The sample type is asked per row, which costs little beside converting
                          // the row, and picks the overload for float or 16-bit values.
                          if (rgb.is_float()) {
                              deep_row_to_lab(rgb.row_float(y) + 3 * x0, n, profile, L, a, b);
                          } else {
                              deep_row_to_lab(rgb.row16(y) + 3 * x0, n, profile, L, a, b);
                          }
                      });
}

MatchStats match_stats_of_samples(const ImageSamples& image, Profile profile, const StatsArea& area,
                                  StatsNeeds needs, int workers, const std::stop_token& stop) {
    if (image.is_deep())
        return match_stats_of_deep(image.deep, profile, area, needs, workers, stop);
    return match_stats_of_rgb(image.rgb, profile, area, needs, workers, stop);
}

MatchStats match_stats_of_lab(const LabImage& lab, const StatsArea& area, StatsNeeds needs,
                              int workers, std::optional<HistogramBins> bins) {
    // The empty stop token can never be triggered, so this run goes to its end. The values are
    // already Lab, and the converter only copies them into the slot's buffer.
    return stats_over(
        lab.rows(), lab.cols(), area, needs, workers, {},
        [&](int y, int x0, int n, float* L, float* a, float* b) {
            std::copy_n(lab.row(0, y) + x0, n, L);
            std::copy_n(lab.row(1, y) + x0, n, a);
            std::copy_n(lab.row(2, y) + x0, n, b);
        },
        bins);
}

}  // namespace lumarix
