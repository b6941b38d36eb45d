#pragma once
// Edge extension by wrapping: the image as one tile of an endless plane. Any
// row and column may be read; those outside the image are taken round its
// ends (row -1 is the last row, column w the first), repeating for an image
// smaller than the distance asked for. Spans that cross an end are read in
// runs of the image's own columns.

#include <algorithm>

#include "matching/edge_mode.hpp"
#include "matching/internal/row_source.hpp"

namespace lumarix {

class WrappedEdges final : public RowSource {
  public:
    explicit WrappedEdges(const RowSource& image) : image_(image) {}
    int rows() const override { return image_.rows(); }
    int cols() const override { return image_.cols(); }
    bool endless() const override { return true; }
    void lab(int r, int x0, int n, float* L, float* a, float* b) const override {
        const int row = edge_index(r, image_.rows(), EdgeMode::wrapped);
        in_runs(x0, n, [&](int from, int count, int at) {
            image_.lab(row, from, count, L + at, a + at, b + at);
        });
    }
    void lightness(int r, int x0, int n, float* L) const override {
        const int row = edge_index(r, image_.rows(), EdgeMode::wrapped);
        in_runs(x0, n,
                [&](int from, int count, int at) { image_.lightness(row, from, count, L + at); });
    }

  private:
    // Calls read(first image column, count, offset in the output) for each run
    // of columns [x0, x0 + n) that lies within one copy of the image.
    template <typename Read>
    void in_runs(int x0, int n, Read read) const {
        const int w = image_.cols();
        for (int c = x0; c < x0 + n;) {
            const int from = edge_index(c, w, EdgeMode::wrapped);
            const int count = std::min(x0 + n - c, w - from);
            read(from, count, c - x0);
            c += count;
        }
    }

    const RowSource& image_;
};

}  // namespace lumarix
