/*
 * Draws a look's colours by walking its three histograms by rank: each column takes one rank,
 * looks up the value there for each Lab plane, and the planes are then converted to RGB. The
 * planes are ranked apart, so a column's colour need not occur in the reference.
 */
#include "looks/look_swatch.hpp"

#include <stdexcept>

#include "colour/lab_conversion.hpp"

namespace lumarix {
namespace {

// The centre of the bin holding the value of rank `rank` (0 to pixels - 1).
float value_at_rank(const ChannelHistogram& h, std::uint64_t rank) {
    std::uint64_t below = 0;
    for (std::size_t bin = 0; bin < h.counts.size(); ++bin) {
        below += h.counts[bin];
        // With counts 2, 0, 3, rank 1 gives bin 0 and rank 2 gives bin 2: the strict comparison
        // passes over empty bins.
        if (below > rank) return static_cast<float>(h.bin_low(bin) + 0.5 * h.width);
    }
    return static_cast<float>(h.bin_low(h.counts.size()) - 0.5 * h.width);
}

}  // namespace

RgbImage look_swatch(const Look& look, int width, int height) {
    const MatchStats& s = look.reference;
    if (!s.has_histograms || s.pixels < 1) {
        throw std::invalid_argument("a swatch needs the look's histograms");
    }
    if (width < 1 || height < 1) throw std::invalid_argument("a swatch needs a size");
    cv::Mat planes[3];
    for (int c = 0; c < 3; ++c) {
        planes[c].create(height, width, CV_32FC1);
        // With 256 columns and 1000 pixels, column 0 takes rank 1 (1.95 cut down) and column 255
        // rank 998.
        for (int x = 0; x < width; ++x) {
            // The middle of the column's share of the ranks.
            const auto rank = static_cast<std::uint64_t>((static_cast<double>(x) + 0.5) / width *
                                                         static_cast<double>(s.pixels));
            const float value = value_at_rank(s.histograms[static_cast<std::size_t>(c)],
                                              std::min<std::uint64_t>(rank, s.pixels - 1));
            planes[c].col(x).setTo(cv::Scalar(static_cast<double>(value)));
        }
    }
    return lab_to_rgb(LabImage(std::move(planes[0]), std::move(planes[1]), std::move(planes[2])),
                      look.params.profile);
}

}  // namespace lumarix
