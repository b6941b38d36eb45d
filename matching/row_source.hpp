#pragma once
// Where the structure pass takes its rows from: the matched (transferred and
// darkened) Lab values of any span of columns of any row. A strip reads 8-bit
// RGB and converts; the preview reads Lab planes converted once beforehand.

#include <algorithm>
#include <cstdint>

#include "colour/lab_image.hpp"
#include "colour/rgb_image.hpp"
#include "matching/row_matcher.hpp"

namespace lumarix {

class RowSource {
  public:
    virtual ~RowSource() = default;
    virtual int rows() const = 0;
    virtual int cols() const = 0;
    // L, a and b of columns [x0, x0 + n) of row r.
    virtual void lab(int r, int x0, int n, float* L, float* a, float* b) const = 0;
    // The same L alone, for pixels that only feed the blurs.
    virtual void lightness(int r, int x0, int n, float* L) const = 0;
};

class RgbRowSource final : public RowSource {
  public:
    RgbRowSource(const RgbImage& rgb, const RowMatcher& match) : rgb_(rgb), match_(match) {}
    int rows() const override { return rgb_.rows(); }
    int cols() const override { return rgb_.cols(); }
    void lab(int r, int x0, int n, float* L, float* a, float* b) const override {
        match_(rgb_.row(r) + 3 * x0, n, L, a, b);
    }
    void lightness(int r, int x0, int n, float* L) const override {
        match_.lightness(rgb_.row(r) + 3 * x0, n, L);
    }

  private:
    const RgbImage& rgb_;
    const RowMatcher& match_;
};

class LabRowSource final : public RowSource {
  public:
    LabRowSource(const LabImage& lab, const RowTransfer& transfer)
        : lab_(lab), transfer_(transfer) {}
    int rows() const override { return lab_.rows(); }
    int cols() const override { return lab_.cols(); }
    void lab(int r, int x0, int n, float* L, float* a, float* b) const override {
        std::copy_n(lab_.row(0, r) + x0, n, L);
        std::copy_n(lab_.row(1, r) + x0, n, a);
        std::copy_n(lab_.row(2, r) + x0, n, b);
        transfer_.apply(L, a, b, n);
    }
    void lightness(int r, int x0, int n, float* L) const override {
        std::copy_n(lab_.row(0, r) + x0, n, L);
        transfer_.apply_lightness(L, n);
    }

  private:
    const LabImage& lab_;
    const RowTransfer& transfer_;
};

}  // namespace lumarix
