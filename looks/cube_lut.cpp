/*
 * Samples a match on a regular grid of RGB colours and prints the results as .cube text. The whole
 * grid goes through match_samples in one call and the output is printed in the order it comes, so
 * the nesting of the grid loops decides the order of the lines.
 */
#include "looks/cube_lut.hpp"

#include <cstdio>
#include <vector>

#include "colour/failures.hpp"
#include "matching/per_pixel.hpp"

namespace lumarix {

std::string cube_lut(const MatchStats& reference, const MatchStats& target,
                     const RgbImage& target_image, const MatchParams& params, int size,
                     const std::string& title, int workers) {
    if (size < kMinLutSize || size > kMaxLutSize) {
        throw InputError("a LUT has from 2 to 65 points a side, not " + std::to_string(size));
    }
    std::vector<float> grid;
    grid.reserve(3 * static_cast<std::size_t>(size) * size * size);
    // The size check keeps the divisor at 1 or more. For 33 points the step is 1/32, and index 32
    // lands on 1.0.
    const float step = 1.0f / static_cast<float>(size - 1);
    // Red must stay innermost, since the format wants it changing fastest.
    for (int b = 0; b < size; ++b) {
        for (int g = 0; g < size; ++g) {
            for (int r = 0; r < size; ++r) {
                grid.insert(grid.end(), {static_cast<float>(r) * step, static_cast<float>(g) * step,
                                         static_cast<float>(b) * step});
            }
        }
    }
    const std::vector<float> out =
        match_samples(reference, target, target_image, params, grid, workers);
    std::string text = "TITLE \"" + title + "\"\nLUT_3D_SIZE " + std::to_string(size) +
                       "\nDOMAIN_MIN 0.0 0.0 0.0\nDOMAIN_MAX 1.0 1.0 1.0\n";
    char line[64];
    for (std::size_t i = 0; i < out.size(); i += 3) {
        std::snprintf(line, sizeof line, "%.6f %.6f %.6f\n", static_cast<double>(out[i]),
                      static_cast<double>(out[i + 1]), static_cast<double>(out[i + 2]));
        text += line;
    }
    return text;
}

}  // namespace lumarix
