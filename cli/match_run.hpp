#pragma once

#include <iosfwd>

#include "cli/match_options.hpp"

namespace lumarix::cli {

// Matches every target; returns the exit status: 0 when all were written, 1
// when any failed (each failure reported on `err`). Throws UsageError for an
// output or format that cannot work.
int run_match(const MatchOptions& options, std::ostream& err, bool show_progress);

}  // namespace lumarix::cli
