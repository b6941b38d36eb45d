#pragma once
// Where the row pipeline takes its pixels from: the Lab values of any span of
// columns of any row of the target, before anything is matched. A full run
// reads 8-bit RGB and converts, or deep samples each converted as they are
// (DeepRows); the preview reads Lab planes converted once
// beforehand. Edge extension is a source of its own (WrappedEdges) laid over
// another.

#include <algorithm>

#include "colour/deep_image.hpp"
#include "colour/deep_lab_rows.hpp"
#include "colour/lab_image.hpp"
#include "colour/lab_rows.hpp"
#include "colour/rgb_image.hpp"

namespace lumarix {

class RowSource {
  public:
    virtual ~RowSource() = default;
    virtual int rows() const = 0;
    virtual int cols() const = 0;
    // Whether rows and columns outside the image may be read too (an endless
    // plane). A bounded source is mirrored at its edges by the pipeline.
    virtual bool endless() const { return false; }
    // L, a and b of columns [x0, x0 + n) of row r.
    virtual void lab(int r, int x0, int n, float* L, float* a, float* b) const = 0;
    // The same L alone, for pixels that only feed the blurs.
    virtual void lightness(int r, int x0, int n, float* L) const = 0;
};

class RgbRows final : public RowSource {
  public:
    RgbRows(const RgbImage& rgb, Profile profile) : rgb_(rgb), profile_(profile) {}
    int rows() const override { return rgb_.rows(); }
    int cols() const override { return rgb_.cols(); }
    void lab(int r, int x0, int n, float* L, float* a, float* b) const override {
        rgb_row_to_lab(rgb_.row(r) + 3 * x0, n, profile_, L, a, b);
    }
    void lightness(int r, int x0, int n, float* L) const override {
        rgb_row_to_lightness(rgb_.row(r) + 3 * x0, n, profile_, L);
    }

  private:
    const RgbImage& rgb_;
    Profile profile_;
};

// Samples of more than 8 bits, converted by the same formulas sample by sample.
class DeepRows final : public RowSource {
  public:
    DeepRows(const DeepImage& rgb, Profile profile) : rgb_(rgb), profile_(profile) {}
    int rows() const override { return rgb_.rows(); }
    int cols() const override { return rgb_.cols(); }
    void lab(int r, int x0, int n, float* L, float* a, float* b) const override {
        if (rgb_.is_float()) {
            deep_row_to_lab(rgb_.row_float(r) + 3 * x0, n, profile_, L, a, b);
        } else {
            deep_row_to_lab(rgb_.row16(r) + 3 * x0, n, profile_, L, a, b);
        }
    }
    void lightness(int r, int x0, int n, float* L) const override {
        if (rgb_.is_float()) {
            deep_row_to_lightness(rgb_.row_float(r) + 3 * x0, n, profile_, L);
        } else {
            deep_row_to_lightness(rgb_.row16(r) + 3 * x0, n, profile_, L);
        }
    }

  private:
    const DeepImage& rgb_;
    Profile profile_;
};

class LabPlanes final : public RowSource {
  public:
    explicit LabPlanes(const LabImage& lab) : lab_(lab) {}
    int rows() const override { return lab_.rows(); }
    int cols() const override { return lab_.cols(); }
    void lab(int r, int x0, int n, float* L, float* a, float* b) const override {
        std::copy_n(lab_.row(0, r) + x0, n, L);
        std::copy_n(lab_.row(1, r) + x0, n, a);
        std::copy_n(lab_.row(2, r) + x0, n, b);
    }
    void lightness(int r, int x0, int n, float* L) const override {
        std::copy_n(lab_.row(0, r) + x0, n, L);
    }

  private:
    const LabImage& lab_;
};

}  // namespace lumarix
