/*
 * Keeps one constant table of names per setting and hands each out through its value_names
 * specialisation, which the lookup templates walk in table order.
 */
#include "matching/match_names.hpp"

namespace lumarix {
namespace {

// Names stay in lower case, because value_of_spelling lowers only the typed text. "color" is
// accepted there, but its flag keeps it out of name_of and name_list.
constexpr ValueName<MatchChannels> kChannels[] = {
    {"all", MatchChannels::all},
    {"lightness", MatchChannels::lightness},
    {"colour", MatchChannels::colour},
    {"color", MatchChannels::colour, true},
};
constexpr ValueName<MatchMethod> kMethods[] = {
    {"mean-deviation", MatchMethod::mean_deviation},
    {"histogram", MatchMethod::histogram},
    {"linear", MatchMethod::linear},
};
constexpr ValueName<GamutHandling> kGamuts[] = {
    {"clip", GamutHandling::clip},
    {"fit", GamutHandling::fit},
};
constexpr ValueName<EdgeMode> kEdges[] = {
    {"mirrored", EdgeMode::mirrored},
    {"wrapped", EdgeMode::wrapped},
};

}  // namespace

template <>
std::span<const ValueName<MatchChannels>> value_names<MatchChannels>() {
    return kChannels;
}
template <>
std::span<const ValueName<MatchMethod>> value_names<MatchMethod>() {
    return kMethods;
}
template <>
std::span<const ValueName<GamutHandling>> value_names<GamutHandling>() {
    return kGamuts;
}
template <>
std::span<const ValueName<EdgeMode>> value_names<EdgeMode>() {
    return kEdges;
}

}  // namespace lumarix
