#pragma once
// The command line of lumarix-match.

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "export/image_encoding.hpp"
#include "matching/match_params.hpp"

namespace lumarix::cli {

struct MatchOptions {
    std::string reference;
    std::string output;
    std::vector<std::string> targets;
    MatchParams params;  // the areas' masks are read by the run (below)
    // The settings given, in order, to apply over a look's own.
    std::vector<std::function<void(MatchParams&)>> settings_given;
    bool profile_given = false;
    std::string look;            // a look file in place of the reference
    std::string save_look;       // where to save the reference's look
    bool pooled = false;         // one target statistics for all the targets
    int shard = 0, shards = 0;   // --shard I/N: only share I of N of the targets
    bool skip_existing = false;  // leave targets whose output is complete
    std::string report;          // one JSON line per target
    std::string save_lut;        // where to write the .cube LUT of the match
    int lut_size = 33;
    std::string reference_mask;  // grey images of their image's size; empty: none
    std::string target_mask;
    std::optional<int> preview_size;  // set: the preview pipeline at this size
    int workers = 0;                  // 0: the logical processors
    std::string format;               // lower-case name; empty: from the output's extension
    int bits = 8;
    int quality = kDefaultJpegQuality;
    bool timings = false;
    bool help = false;
    bool version = false;
};

// A command line that cannot run; its message is a one-line hint.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

MatchOptions parse_match_options(const std::vector<std::string>& args);
std::string match_usage();

}  // namespace lumarix::cli
