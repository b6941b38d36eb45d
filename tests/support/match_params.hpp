#pragma once
// MatchParams from the short forms that the tests' tables use.

#include <string_view>

#include "colour/profiles.hpp"
#include "matching/match_params.hpp"

namespace lumarix::test {

inline MatchParams params(std::string_view cs, double grain, double structure,
                          EdgeMode edges = EdgeMode::mirrored) {
    return {
        .profile = profile_from_key(cs), .grain = grain, .structure = structure, .edges = edges};
}

}  // namespace lumarix::test
