#pragma once
// The settings of the main window, each bound to its control, and the status
// line. The settings hold typed values: the controls show their texts.

#include "app/status_line.hpp"
#include "app/toolkit/observable.hpp"
#include "colour/profiles.hpp"
#include "export/formats.hpp"
#include "export/image_encoding.hpp"
#include "matching/match_params.hpp"

namespace lumarix {

struct AppSettings {
    DoubleSetting grain_var{kDefaultGrainStrength};
    DoubleSetting structure_var{kDefaultStructureStrength};
    Observable<Profile> cs_var{Profile::sRGB};
    Observable<FileType> format_var{FileType::PNG};
    Observable<int> bit_var{8};  // bits per sample: 8 or 16
    WholeNumberSetting quality_var{kDefaultJpegQuality};
    SwitchSetting tileable_var{false};  // wrapped edges for the structure blurs
    StatusLine status;
};

}  // namespace lumarix
