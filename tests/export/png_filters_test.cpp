#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "export/pixel_rows.hpp"
#include "export/png_filtered_rows.hpp"
#include "export/png_filters.hpp"
#include "tests/support/test_support.hpp"

namespace lumarix {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr PngFilter kAllFilters[] = {PngFilter::None, PngFilter::Sub, PngFilter::Up,
                                     PngFilter::Average, PngFilter::Paeth};

Bytes random_bytes(std::size_t n, unsigned seed) {
    std::mt19937 random(seed);
    Bytes bytes(n);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random() & 0xff);
    return bytes;
}

// The row that `type` filters into `residuals`, as a decoder rebuilds it.
Bytes unfilter(PngFilter type, const Bytes& residuals, const Bytes& prior, std::size_t pixel) {
    Bytes row(residuals.size());
    for (std::size_t i = 0; i < row.size(); ++i) {
        const int a = i >= pixel ? row[i - pixel] : 0;
        const int b = prior[i];
        const int c = i >= pixel ? prior[i - pixel] : 0;
        int predicted = 0;
        switch (type) {
            case PngFilter::None:
                break;
            case PngFilter::Sub:
                predicted = a;
                break;
            case PngFilter::Up:
                predicted = b;
                break;
            case PngFilter::Average:
                predicted = (a + b) / 2;
                break;
            case PngFilter::Paeth: {
                const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b),
                          pc = std::abs(p - c);
                predicted = pa <= pb && pa <= pc ? a : (pb <= pc ? b : c);
                break;
            }
        }
        row[i] = static_cast<std::uint8_t>(residuals[i] + predicted);
    }
    return row;
}

Bytes filtered(PngFilter type, const Bytes& row, const Bytes& prior, std::size_t pixel,
               std::size_t begin, std::size_t end) {
    Bytes out(end - begin);
    filter_png_row(type, row.data(), prior.data(), pixel, begin, end, out.data());
    return out;
}

// A row whose residuals under one filter are zero after the first pixel: that filter has the
// least sum, so it is chosen, and it gives those residuals back. (The first pixel's residuals
// are large, so that the Paeth row does not fall into the row above at once, where Up would
// tie with it.)
TEST(PngFilters, TheFilterThatLeavesTheLeastIsChosenAndInvertsTheDecoder) {
    for (const std::size_t pixel : {std::size_t{3}, std::size_t{6}}) {
        const Bytes prior = random_bytes(pixel * 50, 3);
        Bytes residuals(prior.size(), 0);
        for (std::size_t i = 0; i < pixel; ++i)
            residuals[i] = static_cast<std::uint8_t>(60 + 40 * i);
        for (const PngFilter type : kAllFilters) {
            const Bytes row = unfilter(type, residuals, prior, pixel);
            EXPECT_EQ(choose_png_filter(row.data(), prior.data(), row.size(), pixel), type)
                << int(type) << " with " << pixel << "-byte pixels";
            EXPECT_EQ(filtered(type, row, prior, pixel, 0, row.size()), residuals) << int(type);
        }
    }
}

TEST(PngFilters, TiesGoToTheLowerType) {
    // All zeros above all zeros: every filter leaves zeros, so None.
    const Bytes zeros(30, 0);
    EXPECT_EQ(choose_png_filter(zeros.data(), zeros.data(), zeros.size(), 3), PngFilter::None);
    // A zero row under a random one: None and Sub both leave zeros; None is lower.
    const Bytes prior = random_bytes(30, 5);
    EXPECT_EQ(choose_png_filter(zeros.data(), prior.data(), zeros.size(), 3), PngFilter::None);
    // A flat row under the same flat row: Up and Paeth both leave zeros; Up is lower.
    const Bytes flat(30, 90);
    EXPECT_EQ(choose_png_filter(flat.data(), flat.data(), flat.size(), 3), PngFilter::Up);
}

TEST(PngFilters, AnyPieceOfARowFiltersAsTheWholeRowDoes) {
    for (const std::size_t pixel : {std::size_t{3}, std::size_t{6}}) {
        const Bytes row = random_bytes(pixel * 40 + pixel, 11);
        const Bytes prior = random_bytes(row.size(), 12);
        for (const PngFilter type : kAllFilters) {
            const Bytes whole = filtered(type, row, prior, pixel, 0, row.size());
            // Cuts inside the first pixel, inside later pixels and on pixel boundaries.
            for (const std::size_t cut :
                 {std::size_t{1}, pixel - 1, pixel, pixel + 1, 2 * pixel, row.size() - 1}) {
                Bytes pieces = filtered(type, row, prior, pixel, 0, cut);
                const Bytes rest = filtered(type, row, prior, pixel, cut, row.size());
                pieces.insert(pieces.end(), rest.begin(), rest.end());
                EXPECT_EQ(pieces, whole) << int(type) << " cut at " << cut;
            }
        }
    }
}

TEST(PngFilteredRows, ReadInPiecesItIsTheSameDataAsReadWhole) {
    const RgbImage image = test::noise_image(29, 13, 4);
    const cv::Mat deep = [&] {
        cv::Mat m;
        image.mat().convertTo(m, CV_16U, 257);
        return m;
    }();
    for (const cv::Mat* pixels : {&image.mat(), &deep}) {
        const PixelRows rows = rows_of(*pixels);
        const PngFilteredRows data(rows, 3);
        ASSERT_EQ(data.size(), 13u * (1 + rows.row_bytes()));
        PngFilteredRows::Scratch scratch;
        Bytes whole(data.size());
        data.read(0, data.size(), whole.data(), scratch);
        // Each row carries the filter chosen for it over the row above, as the decoder
        // rebuilds both.
        Bytes prior(rows.row_bytes(), 0);
        for (int y = 0; y < rows.height; ++y) {
            const auto line = whole.begin() + y * (1 + rows.row_bytes());
            const auto type = static_cast<PngFilter>(*line);
            const Bytes row = unfilter(type, Bytes(line + 1, line + 1 + rows.row_bytes()), prior,
                                       rows.pixel_bytes());
            EXPECT_EQ(choose_png_filter(row.data(), prior.data(), row.size(), rows.pixel_bytes()),
                      type)
                << "row " << y << ", " << rows.bits << " bits";
            prior = row;
        }
        // Pieces of every length from 1 to 2 rows and a bit, starting anywhere.
        for (std::size_t step = 1; step < 2 * (1 + rows.row_bytes()) + 5; step += 7) {
            Bytes pieces(data.size());
            for (std::uint64_t at = 0; at < data.size(); at += step) {
                const std::uint64_t end = std::min<std::uint64_t>(data.size(), at + step);
                data.read(at, end, pieces.data() + at, scratch);
            }
            ASSERT_EQ(pieces, whole) << "pieces of " << step << ", " << rows.bits << " bits";
        }
    }
}

}  // namespace
}  // namespace lumarix
