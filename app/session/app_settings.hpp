#pragma once
// The settings of the main window, each bound to its control. They hold typed
// values (the controls show their texts) and turn into what the engine and the
// image files take: the parameters of a match and the choice of a save.

#include <optional>

#include "app/session/save_flow.hpp"
#include "app/toolkit/observable.hpp"
#include "colour/profiles.hpp"
#include "export/formats.hpp"
#include "export/image_encoding.hpp"
#include "matching/match_params.hpp"

namespace lumarix {

inline constexpr int kEightBits = 8;
inline constexpr int kSixteenBits = 16;
// The strength as the control shows it: a percentage.
inline constexpr double kDefaultStrengthPercent = 100.0;

// The export record of a file type.
const FormatRecord& format_record_of(FileType type);

struct AppSettings {
    DoubleSetting grain_var{kDefaultGrainStrength};
    DoubleSetting structure_var{kDefaultStructureStrength};
    Observable<Profile> cs_var{Profile::sRGB};
    Observable<FileType> format_var{FileType::PNG};
    Observable<int> bit_var{kEightBits};  // bits per sample: 8 or 16
    WholeNumberSetting quality_var{kDefaultJpegQuality};
    SwitchSetting tileable_var{false};                    // wrapped edges for the structure blurs
    DoubleSetting strength_var{kDefaultStrengthPercent};  // 0 to 100
    Observable<MatchChannels> channels_var{MatchChannels::all};
    Observable<MatchMethod> method_var{MatchMethod::mean_deviation};
    Observable<GamutHandling> gamut_var{GamutHandling::clip};
    // Where each image's statistics come from, in its pixels: the whole image when empty.
    Observable<std::optional<PixelRect>> reference_region_var;
    Observable<std::optional<PixelRect>> target_region_var;

    // What a preview or a full run started now makes its result with.
    MatchParams match_params() const;
    // How a save now writes: the format's record, 16 bits when chosen (honoured
    // where the format takes them), the JPEG quality.
    SaveChoice save_choice() const;
    // Writes every setting's default, so each control shows it; the statistics
    // regions go too.
    void reset_to_defaults();
};

}  // namespace lumarix
