#pragma once
// Matching engine: statistics, transfer and enhancements, preview and full runs.

#include "matching/enhancements.hpp"
#include "matching/full_resolution.hpp"
#include "matching/lab_stats.hpp"
#include "matching/match_params.hpp"
#include "matching/preview.hpp"
#include "parallel/thread_limits.hpp"
