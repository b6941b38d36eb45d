/*
 * Builds the parameters of a match and the choice of a save from the values the settings hold at
 * the call, and writes the defaults back into them.
 */
#include "app/app_settings.hpp"

#include "app/setting_values.hpp"

namespace lumarix {

MatchParams AppSettings::match_params() const {
    return {cs_var.get(), grain_var.get(), structure_var.get(),
            tileable_var.get() ? EdgeMode::wrapped : EdgeMode::mirrored};
}

SaveChoice AppSettings::save_choice() const {
    // The choice keeps the address of the record, so the record has to outlive it.
    return {&format_record_of(format_var.get()), bit_var.get() == kSixteenBits,
            static_cast<double>(quality_var.get())};
}

void AppSettings::reset_to_defaults() {
    grain_var.set(kDefaultGrainStrength);
    structure_var.set(kDefaultStructureStrength);
    cs_var.set(Profile::sRGB);
    bit_var.set(kEightBits);
    format_var.set(FileType::PNG);
    quality_var.set(kDefaultJpegQuality);
    tileable_var.set(false);
}

}  // namespace lumarix
