#pragma once
// What a decoder has to say about a file it read, beside its pixels.

#include <string>
#include <vector>

namespace lumarix {

struct DecodeNotes {
    // The pages (images) of a file of more than one, of which the first was read; else 0.
    int pages = 0;

    // The notes as lines for the person who chose the file, each without a final full stop.
    std::vector<std::string> lines() const {
        std::vector<std::string> text;
        if (pages > 1) text.push_back("read the first of " + std::to_string(pages) + " pages");
        return text;
    }
};

}  // namespace lumarix
