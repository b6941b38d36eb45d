#include "matching/strip_worker.hpp"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "colour/lab_rows.hpp"
#include "matching/pixel_ops.hpp"

namespace lumarix {
namespace {

// Output rows per tile: the blurs of a tile read its rows and the context rows
// around them, so a tile's working set is (kTileRows + 2 x context) rows.
constexpr int kTileRows = 64;

struct RowMatcher {
    Profile profile;
    ChannelTransfer move[3];
    bool grain;
    double grain_strength;

    // RGB row -> transferred (and darkened) L, a, b.
    void operator()(const std::uint8_t* rgb, int w, float* L, float* a, float* b) const {
        rgb_row_to_lab(rgb, w, profile, L, a, b);
        for (int x = 0; x < w; ++x) L[x] = move[0](L[x]);
        for (int x = 0; x < w; ++x) a[x] = move[1](a[x]);
        for (int x = 0; x < w; ++x) b[x] = move[2](b[x]);
        if (grain) {
            for (int x = 0; x < w; ++x) L[x] = grain_value(L[x], grain_strength);
        }
    }
};

void match_rows_without_structure(const StripTask& task, const RowMatcher& match, cv::Mat& out) {
    const int w = task.rows.cols();
    std::vector<float> buf(3 * static_cast<std::size_t>(w));
    float* L = buf.data();
    float* a = L + w;
    float* b = a + w;
    for (int y = 0; y < task.row_count; ++y) {
        match(task.rows.row(task.context_above + y), w, L, a, b);
        lab_row_to_rgb(L, a, b, w, match.profile, out.ptr<std::uint8_t>(y));
    }
}

// A window of consecutive rows [first, end) of the task's rows, kept in five
// planes: matched L, a, b and the two row-blurred lightness planes.
class RowWindow {
  public:
    RowWindow(int capacity, int width) {
        for (cv::Mat& p : planes_) p.create(capacity, width, CV_32FC1);
    }
    enum Plane { kL, kA, kB, kCoarseRows, kFineRows };

    int first() const { return first_; }
    int end() const { return end_; }
    float* row(Plane p, int r) { return planes_[p].ptr<float>(r - first_); }
    // Rows [from, to) of a plane; its parent is exactly the rows held now.
    cv::Mat rows(Plane p, int from, int to) {
        cv::Mat held(end_ - first_, planes_[p].cols, CV_32FC1, planes_[p].data, planes_[p].step);
        return held.rowRange(from - first_, to - first_);
    }
    void drop_before(int r) {
        if (r <= first_) return;
        const int keep = std::max(0, end_ - r);
        for (cv::Mat& p : planes_) {
            if (keep > 0) std::memmove(p.ptr(0), p.ptr(r - first_), keep * p.step);
        }
        first_ = r;
        end_ = std::max(end_, r);
    }
    void extend_to(int r) { end_ = r; }

  private:
    cv::Mat planes_[5];
    int first_ = 0;
    int end_ = 0;
};

void match_rows_with_structure(const StripTask& task, const RowMatcher& match, cv::Mat& out) {
    const int w = task.rows.cols();
    const int held = task.rows.rows();
    const int reach = kCoarseBlur.reach();
    const StructureWeights weights = structure_weights(task.structure_strength);
    const int top = task.context_above;
    const int bottom = top + task.row_count;

    RowWindow win(kTileRows + 2 * reach, w);
    cv::Mat coarse, fine;
    std::vector<float> L_out(static_cast<std::size_t>(w));
    for (int t0 = top; t0 < bottom; t0 += kTileRows) {
        const int t1 = std::min(t0 + kTileRows, bottom);
        const int need_first = std::max(0, t0 - reach);
        const int need_end = std::min(held, t1 + reach);
        win.drop_before(need_first);

        const int fresh = win.end();
        for (int r = fresh; r < need_end; ++r) {
            match(task.rows.row(r), w, win.row(RowWindow::kL, r), win.row(RowWindow::kA, r),
                  win.row(RowWindow::kB, r));
        }
        win.extend_to(need_end);
        if (need_end > fresh) {
            const cv::Mat fresh_L = win.rows(RowWindow::kL, fresh, need_end);
            cv::Mat coarse_rows = win.rows(RowWindow::kCoarseRows, fresh, need_end);
            cv::Mat fine_rows = win.rows(RowWindow::kFineRows, fresh, need_end);
            blur_rows(fresh_L, coarse_rows, kCoarseBlur);
            blur_rows(fresh_L, fine_rows, kFineBlur);
        }
        blur_columns(win.rows(RowWindow::kCoarseRows, t0, t1), coarse, kCoarseBlur);
        blur_columns(win.rows(RowWindow::kFineRows, t0, t1), fine, kFineBlur);

        for (int y = t0; y < t1; ++y) {
            const float* L = win.row(RowWindow::kL, y);
            const float* c = coarse.ptr<float>(y - t0);
            const float* f = fine.ptr<float>(y - t0);
            for (int x = 0; x < w; ++x) L_out[x] = structure_value(L[x], c[x], f[x], weights);
            lab_row_to_rgb(L_out.data(), win.row(RowWindow::kA, y), win.row(RowWindow::kB, y), w,
                           match.profile, out.ptr<std::uint8_t>(y - top));
        }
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

void process_chunk_worker_into(const StripTask& task, cv::Mat& out) {
    if (task.row_count < 1 || task.context_above < 0 ||
        task.context_above + task.row_count > task.rows.rows()) {
        throw std::invalid_argument("strip task rows do not match its image");
    }
    const Profile profile = profile_from_key(task.cs);
    out.create(task.row_count, task.rows.cols(), CV_8UC3);
    RowMatcher match{profile,
                     {channel_transfer(task.source, task.target, 0),
                      channel_transfer(task.source, task.target, 1),
                      channel_transfer(task.source, task.target, 2)},
                     task.grain_strength > kEnhancementGate,
                     task.grain_strength};
    if (task.structure_strength > kEnhancementGate) {
        match_rows_with_structure(task, match, out);
    } else {
        match_rows_without_structure(task, match, out);
    }
}

RgbImage process_chunk_worker(const StripTask& task) {
    cv::Mat out;
    process_chunk_worker_into(task, out);
    return RgbImage::adopt(std::move(out));
}

}  // namespace lumarix
