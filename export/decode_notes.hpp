#pragma once
// What a decoder has to say about a file it read, beside its pixels.

#include <string>
#include <vector>

namespace lumarix {

// Lines for the person who chose the file, each a whole sentence without a final full stop:
// "read the first of 3 pages", for a file of more images than the one read.
struct DecodeNotes {
    std::vector<std::string> lines;
};

}  // namespace lumarix
