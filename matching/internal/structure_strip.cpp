#include "matching/internal/structure_strip.hpp"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "matching/internal/gaussian_blur.hpp"
#include "matching/internal/structure_rows.hpp"
#include "matching/run_stop.hpp"

namespace lumarix {
namespace {

// Rows of one plane kept in a ring, addressed by their row number in the strip.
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
// held. The context rows make those ends the image's own.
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

// The rings of one tile and how to fill them, row by row. Rows are numbered
// from the first row held, `first_row` of the source.
class TileRows {
  public:
    TileRows(const RowSource& source, const PreparedMatch& match, int first_row, int top, int count,
             int max_tile)
        : source_(source),
          match_(match),
          first_row_(first_row),
          top_(top),
          bottom_(top + count),
          // Rows are made up to `reach` rows ahead of the group being finished;
          // each ring reaches back as far as its own taps (or the group) need.
          L_(kGroupRows + kReach + 1, max_tile + 2 * kReach),
          a_(L_.capacity(), max_tile),
          b_(L_.capacity(), max_tile),
          coarse_(kGroupRows + 2 * kReach + 2, max_tile),
          fine_(kGroupRows + kReach + kFineReach + 2, max_tile),
          scratch_a_(match.lightness_alone() ? 0 : static_cast<std::size_t>(max_tile) + 2 * kReach),
          scratch_b_(scratch_a_.size()) {}

    void start(int x0, int x1) {
        x0_ = x0;
        x1_ = x1;
        produced_ = std::max(0, top_ - kReach);
    }

    // Makes every row before `end`.
    void produce_until(int end) {
        for (; produced_ < end; ++produced_) produce(produced_);
    }

    int produced() const { return produced_; }
    RowRing& coarse() { return coarse_; }
    RowRing& fine() { return fine_; }
    const float* L(int r) { return L_.row(r) + kReach; }
    const float* a(int r) { return a_.row(r); }
    const float* b(int r) { return b_.row(r); }

  private:
    static constexpr int kReach = kCoarseBlur.ksize / 2;
    static constexpr int kFineReach = kFineBlur.ksize / 2;

    // Row r's matched lightness over the tile's columns and kReach columns each
    // side (mirrored past the edges of a bounded source), a and b over the tile
    // for the region's own rows, and both blurs of the lightness along the row.
    void produce(int r) {
        const int w = source_.cols(), n = x1_ - x0_, row = first_row_ + r;
        const int first = x0_ - kReach;  // the column L_.row(r)[0] holds
        const bool endless = source_.endless();
        const int held_from = endless ? first : std::max(0, first);
        const int held_to = endless ? x1_ + kReach : std::min(w, x1_ + kReach);
        float* L = L_.row(r);
        float* held = L + (held_from - first);
        if (r >= top_ && r < bottom_) {
            source_.lab(row, x0_, n, L + kReach, a_.row(r), b_.row(r));
            match_.transfer(L + kReach, a_.row(r), b_.row(r), n);
            lightness(row, held_from, x0_ - held_from, held);
            lightness(row, x1_, held_to - x1_, L + kReach + n);
        } else {
            lightness(row, held_from, held_to - held_from, held);
        }
        if (!endless) mirror_row_ends(L, x0_, x1_, w, kReach);
        blur_padded_row(L, n, GaussianKernel::coarse(), coarse_.row(r));
        // Only rows within the fine blur's reach of the region's own rows need it.
        if (r >= top_ - kFineReach && r < bottom_ + kFineReach) {
            blur_padded_row(L + (kReach - kFineReach), n, GaussianKernel::fine(), fine_.row(r));
        }
    }

    // The matched lightness of n pixels that only feed the blurs; read with
    // their colour where the lightness depends on it.
    void lightness(int row, int x0, int n, float* L) {
        if (match_.lightness_alone()) {
            source_.lightness(row, x0, n, L);
            match_.transfer_lightness(L, n);
        } else {
            source_.lab(row, x0, n, L, scratch_a_.data(), scratch_b_.data());
            match_.transfer(L, scratch_a_.data(), scratch_b_.data(), n);
        }
    }

    const RowSource& source_;
    const PreparedMatch& match_;
    int first_row_, top_, bottom_;
    RowRing L_, a_, b_, coarse_, fine_;
    std::vector<float> scratch_a_, scratch_b_;
    int x0_ = 0, x1_ = 0, produced_ = 0;
};

}  // namespace

void match_rows_with_structure(const RowSource& source, RowRegion region,
                               const PreparedMatch& match, cv::Mat& out,
                               const std::stop_token& stop, int tile_columns) {
    const int reach = GaussianKernel::coarse().reach();
    const int fine_reach = GaussianKernel::fine().reach();
    // The rows held: the region and the rows its blurs reach, as far as the source has them.
    const int first_row = source.endless() ? region.top - reach : std::max(0, region.top - reach);
    const int end_row = source.endless()
                            ? region.top + region.count + reach
                            : std::min(source.rows(), region.top + region.count + reach);
    const int held = end_row - first_row;
    const int top = region.top - first_row, bottom = top + region.count;
    const ColumnSpan span = region.span;
    const int width = span.end - span.begin;
    tile_columns = std::max(1, tile_columns);
    const int tiles = (width + tile_columns - 1) / tile_columns;
    const int max_tile = (width + tiles - 1) / tiles;

    TileRows made(source, match, first_row, top, region.count, max_tile);
    StructureRowFinisher finisher(max_tile, match);
    std::vector<const float*> coarse_taps, fine_taps;
    const float* L_rows[kGroupRows];
    const float* a_rows[kGroupRows];
    const float* b_rows[kGroupRows];
    std::uint8_t* out_rows[kGroupRows];
    for (int t = 0; t < tiles; ++t) {
        const int x0 = span.begin + static_cast<int>(static_cast<long long>(width) * t / tiles);
        const int x1 =
            span.begin + static_cast<int>(static_cast<long long>(width) * (t + 1) / tiles);
        made.start(x0, x1);
        for (int g0 = top; g0 < bottom; g0 += kGroupRows) {
            throw_if_stopped(stop);
            const int n = std::min(kGroupRows, bottom - g0);
            made.produce_until(std::min(held, g0 + n + reach));
            tap_rows(made.coarse(), g0, n, reach, held, made.produced(), coarse_taps);
            tap_rows(made.fine(), g0, n, fine_reach, held, made.produced(), fine_taps);
            for (int g = 0; g < n; ++g) {
                L_rows[g] = made.L(g0 + g);
                a_rows[g] = made.a(g0 + g);
                b_rows[g] = made.b(g0 + g);
                out_rows[g] = out.ptr(g0 + g - top) + x0 * out.elemSize();
            }
            finisher.finish(n, x1 - x0, coarse_taps.data(), fine_taps.data(), L_rows, a_rows,
                            b_rows, out.depth(), out_rows);
        }
    }
}

}  // namespace lumarix
