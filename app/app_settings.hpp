#pragma once
// The settings of the main window, each bound to its control.

#include "app/toolkit/observable.hpp"

namespace lumarix {

struct AppSettings {
    DoubleSetting grain_var{0.0};
    DoubleSetting structure_var{2.0};
    TextSetting cs_var;
    TextSetting format_var;
    TextSetting bit_var;
    WholeNumberSetting quality_var{95};
    TextSetting status;
};

inline constexpr double kDefaultGrain = 0.0;
inline constexpr double kDefaultStructure = 2.0;
inline constexpr int kDefaultQuality = 95;

}  // namespace lumarix
