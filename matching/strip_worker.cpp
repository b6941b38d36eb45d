#include "matching/strip_worker.hpp"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "colour/lab_rows.hpp"
#include "matching/pixel_ops.hpp"
#include "matching/row_transfer.hpp"
#include "matching/run_stop.hpp"
#include "matching/structure_rows.hpp"

namespace lumarix {
namespace {

// RGB rows to transferred (and darkened) Lab rows.
struct RowMatcher {
    Profile profile;
    RowTransfer transfer;

    void operator()(const std::uint8_t* rgb, int w, float* L, float* a, float* b) const {
        rgb_row_to_lab(rgb, w, profile, L, a, b);
        transfer.apply(L, a, b, w);
    }
    // The same lightness alone, for context rows that only feed the blurs.
    void lightness(const std::uint8_t* rgb, int w, float* L) const {
        rgb_row_to_lightness(rgb, w, profile, L);
        transfer.apply_lightness(L, w);
    }
};

// Rows between two looks at the stop request.
constexpr int kStopCheckRows = 8;

void match_rows_without_structure(const StripTask& task, const RowMatcher& match, cv::Mat& out,
                                  const std::stop_token& stop) {
    const int w = task.rows.cols();
    std::vector<float> buf(3 * static_cast<std::size_t>(w));
    float* L = buf.data();
    float* a = L + w;
    float* b = a + w;
    for (int y = 0; y < task.row_count; ++y) {
        if (y % kStopCheckRows == 0) throw_if_stopped(stop);
        match(task.rows.row(task.context_above + y), w, L, a, b);
        lab_row_to_rgb(L, a, b, w, match.profile, out.ptr<std::uint8_t>(y));
    }
}

// Rows of one plane kept in a ring, addressed by their row number in the task.
class RowRing {
  public:
    RowRing(int capacity, int width)
        : capacity_(capacity), width_(width), data_(static_cast<std::size_t>(capacity) * width) {}
    float* row(int r) { return data_.data() + static_cast<std::size_t>(r % capacity_) * width_; }
    int capacity() const { return capacity_; }

  private:
    int capacity_, width_;
    std::vector<float> data_;
};

constexpr int kGroupRows = StructureRowFinisher::kGroupRows;

// Pointers to the tap rows of output rows [first, first + count): rows
// first - reach .. first + count - 1 + reach, mirrored at the ends of the rows
// held. The task's context rows make those ends the image's own.
void tap_rows(RowRing& ring, int first, int count, int reach, int held, int produced,
              std::vector<const float*>& taps) {
    taps.resize(static_cast<std::size_t>(count + 2 * reach));
    for (int j = 0; j < count + 2 * reach; ++j) {
        const int r = reflect_101(first - reach + j, held);
        if (r >= produced || r < produced - ring.capacity()) {
            throw std::logic_error("blur tap row outside the rows held");
        }
        taps[j] = ring.row(r);
    }
}

void match_rows_with_structure(const StripTask& task, const RowMatcher& match, cv::Mat& out,
                               const std::stop_token& stop) {
    const int w = task.rows.cols();
    const int held = task.rows.rows();
    const GaussianKernel& coarse_k = GaussianKernel::coarse();
    const GaussianKernel& fine_k = GaussianKernel::fine();
    const int reach = coarse_k.reach();
    const int top = task.context_above;
    const int bottom = top + task.row_count;

    // Rows are made up to `reach` rows ahead of the group being finished; each
    // ring reaches back as far as its own taps (or the group itself) need.
    RowRing L(kGroupRows + reach + 1, w), a(L.capacity(), w), b(L.capacity(), w);
    RowRing coarse_rows(kGroupRows + 2 * reach + 2, w);
    RowRing fine_rows(kGroupRows + reach + fine_k.reach() + 2, w);
    StructureRowFinisher finisher(w, task.structure_strength, match.profile);
    std::vector<const float*> coarse_taps, fine_taps;
    const float* L_rows[kGroupRows];
    const float* a_rows[kGroupRows];
    const float* b_rows[kGroupRows];
    std::uint8_t* out_rows[kGroupRows];

    int produced = std::max(0, top - reach);
    for (int g0 = top; g0 < bottom; g0 += kGroupRows) {
        throw_if_stopped(stop);
        const int count = std::min(kGroupRows, bottom - g0);
        const int needed = std::min(held, g0 + count + reach);
        for (; produced < needed; ++produced) {
            const int r = produced;
            if (r >= top && r < bottom) {
                match(task.rows.row(r), w, L.row(r), a.row(r), b.row(r));
            } else {
                match.lightness(task.rows.row(r), w, L.row(r));
            }
            blur_row(L.row(r), w, coarse_k, coarse_rows.row(r));
            blur_row(L.row(r), w, fine_k, fine_rows.row(r));
        }
        tap_rows(coarse_rows, g0, count, reach, held, produced, coarse_taps);
        tap_rows(fine_rows, g0, count, fine_k.reach(), held, produced, fine_taps);
        for (int g = 0; g < count; ++g) {
            L_rows[g] = L.row(g0 + g);
            a_rows[g] = a.row(g0 + g);
            b_rows[g] = b.row(g0 + g);
            out_rows[g] = out.ptr<std::uint8_t>(g0 + g - top);
        }
        finisher.finish(count, coarse_taps.data(), fine_taps.data(), L_rows, a_rows, b_rows,
                        out_rows);
    }
}

}  // namespace

StripTask make_strip_task(const RgbImage& target, int first_row, int row_count,
                          const LabStats& source, const LabStats& target_stats, std::string cs,
                          double grain_strength, double structure_strength) {
    if (first_row < 0 || row_count < 1 || first_row + row_count > target.rows()) {
        throw std::out_of_range("strip outside the target");
    }
    const int above = std::min(kStripContextRows, first_row);
    const int below = std::min(kStripContextRows, target.rows() - (first_row + row_count));
    StripTask task;
    task.rows = target.row_range(first_row - above, first_row + row_count + below);
    task.context_above = above;
    task.row_count = row_count;
    task.source = source;
    task.target = target_stats;
    task.cs = std::move(cs);
    task.grain_strength = grain_strength;
    task.structure_strength = structure_strength;
    return task;
}

void process_chunk_worker_into(const StripTask& task, cv::Mat& out, const std::stop_token& stop) {
    if (task.row_count < 1 || task.context_above < 0 ||
        task.context_above + task.row_count > task.rows.rows()) {
        throw std::invalid_argument("strip task rows do not match its image");
    }
    // `out` is usually a view of the assembled result: reallocating it would
    // leave the result unwritten, so a wrong size or type is refused.
    if (out.rows != task.row_count || out.cols != task.rows.cols() || out.type() != CV_8UC3) {
        throw std::invalid_argument("the output of a strip must be its rows x the width, CV_8UC3");
    }
    const Profile profile = profile_from_key(task.cs);
    const RowMatcher match{profile, RowTransfer(task.source, task.target, task.grain_strength)};
    if (task.structure_strength > kEnhancementGate) {
        match_rows_with_structure(task, match, out, stop);
    } else {
        match_rows_without_structure(task, match, out, stop);
    }
}

RgbImage process_chunk_worker(const StripTask& task, const std::stop_token& stop) {
    cv::Mat out(std::max(task.row_count, 0), task.rows.cols(), CV_8UC3);
    process_chunk_worker_into(task, out, stop);
    return RgbImage::adopt(std::move(out));
}

}  // namespace lumarix
