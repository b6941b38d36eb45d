// The one table of the settings' names, read both ways: by look files (a name exactly as
// written) and by the command line (any letter case, and other spellings).

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "matching/match_names.hpp"

namespace lumarix {
namespace {

template <class T>
void expect_names_read_back(const std::string& list) {
    EXPECT_EQ(name_list<T>(), list);
    for (const ValueName<T>& n : value_names<T>()) {
        std::string upper(n.name);
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_EQ(value_of_spelling<T>(upper), n.value) << upper;
        EXPECT_EQ(value_of_name<T>(upper), std::nullopt) << upper;
        EXPECT_EQ(value_of_name<T>(n.name).has_value(), !n.spelling) << n.name;
        if (!n.spelling) {
            EXPECT_EQ(name_of(n.value), n.name);
        }
    }
    EXPECT_EQ(value_of_spelling<T>(""), std::nullopt);
    EXPECT_EQ(value_of_spelling<T>(std::string(value_names<T>().front().name) + "x"), std::nullopt);
}

TEST(MatchNames, EachValueHasOneNameThatReadsBack) {
    expect_names_read_back<MatchChannels>("all, lightness, colour");
    expect_names_read_back<MatchMethod>("mean-deviation, histogram, linear");
    expect_names_read_back<GamutHandling>("clip, fit");
    expect_names_read_back<EdgeMode>("mirrored, wrapped");
    // "color" is read on the command line, and written as "colour".
    EXPECT_EQ(value_of_spelling<MatchChannels>("Color"), MatchChannels::colour);
    EXPECT_EQ(value_of_name<MatchChannels>("color"), std::nullopt);
    EXPECT_EQ(name_of(MatchChannels::colour), "colour");
}

}  // namespace
}  // namespace lumarix
