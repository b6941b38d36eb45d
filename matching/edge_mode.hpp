#pragma once
// How the structure enhancement's blurs see past the image's edges.

namespace lumarix {

enum class EdgeMode {
    // Mirrored about the edge samples, without repeating them (reflect-101).
    mirrored,
    // The image as one tile of an endless plane: the row above row 0 is the
    // last row, the column left of column 0 the last column, repeating for
    // images smaller than a kernel's reach. For textures made to tile.
    wrapped,
};

// Index i of a line of n samples, brought into [0, n) as `edges` says.
int edge_index(int i, int n, EdgeMode edges);

}  // namespace lumarix
