#pragma once
// The text names of the match settings that take one of a few values: how the command line
// takes them and how a look file holds them. One table per setting; each value's first entry
// is its name, and a later one is another spelling the command line also takes.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "matching/edge_mode.hpp"
#include "matching/match_params.hpp"

namespace lumarix {

template <class T>
struct ValueName {
    std::string_view name;
    T value;
    bool spelling = false;  // another way of writing the value's name, never written
};

template <class T>
std::span<const ValueName<T>> value_names();
template <>
std::span<const ValueName<MatchChannels>> value_names<MatchChannels>();
template <>
std::span<const ValueName<MatchMethod>> value_names<MatchMethod>();
template <>
std::span<const ValueName<GamutHandling>> value_names<GamutHandling>();
template <>
std::span<const ValueName<EdgeMode>> value_names<EdgeMode>();

// The name a value is written as.
template <class T>
std::string_view name_of(T value) {
    for (const ValueName<T>& n : value_names<T>()) {
        if (!n.spelling && n.value == value) return n.name;
    }
    return value_names<T>().front().name;
}

// The value of a name exactly as name_of writes it; none for anything else.
template <class T>
std::optional<T> value_of_name(std::string_view name) {
    for (const ValueName<T>& n : value_names<T>()) {
        if (!n.spelling && n.name == name) return n.value;
    }
    return std::nullopt;
}

// The value of a name or another spelling of it, in any letter case; none for anything else.
template <class T>
std::optional<T> value_of_spelling(std::string_view text) {
    for (const ValueName<T>& n : value_names<T>()) {
        if (n.name.size() != text.size()) continue;
        bool same = true;
        for (std::size_t k = 0; k < text.size() && same; ++k) {
            const auto c = static_cast<unsigned char>(text[k]);
            same = (c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : text[k]) == n.name[k];
        }
        if (same) return n.value;
    }
    return std::nullopt;
}

// The names, without the other spellings, in the table's order: "all, lightness, colour".
template <class T>
std::string name_list() {
    std::string list;
    for (const ValueName<T>& n : value_names<T>()) {
        if (n.spelling) continue;
        if (!list.empty()) list += ", ";
        list += n.name;
    }
    return list;
}

}  // namespace lumarix
