#pragma once
// The settings of the main window, each bound to its control.

#include "app/toolkit/observable.hpp"
#include "export/image_encoding.hpp"
#include "matching/match_params.hpp"

namespace lumarix {

struct AppSettings {
    DoubleSetting grain_var{kDefaultGrainStrength};
    DoubleSetting structure_var{kDefaultStructureStrength};
    TextSetting cs_var;
    TextSetting format_var;
    TextSetting bit_var;
    WholeNumberSetting quality_var{kDefaultJpegQuality};
    SwitchSetting tileable_var{false};  // wrapped edges for the structure blurs
    TextSetting status;
};

}  // namespace lumarix
