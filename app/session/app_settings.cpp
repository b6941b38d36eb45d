/*
 * Turns the settings into what a match and a save take, and puts them back to their defaults. Both
 * conversions read the settings when called, so they reflect the values of that moment.
 */
#include "app/session/app_settings.hpp"

#include <stdexcept>
#include <string>

namespace lumarix {

// Returns the first entry of FORMATS with this type, as a reference into the table, so callers may
// keep its address. A type without an entry throws std::out_of_range.
const FormatRecord& format_record_of(FileType type) {
    for (const FormatEntry& entry : FORMATS) {
        if (entry.record.type == type) return entry.record;
    }
    throw std::out_of_range("no export format of type " + std::string(type_name(type)));
}

MatchParams AppSettings::match_params() const {
    MatchParams params{.profile = cs_var.get(),
                       .grain = grain_var.get(),
                       .structure = structure_var.get(),
                       .edges = tileable_var.get() ? EdgeMode::wrapped : EdgeMode::mirrored,
                       .strength = strength_var.get() / 100.0,
                       .channels = channels_var.get(),
                       .method = method_var.get(),
                       .gamut = gamut_var.get()};
    // An unset region is passed on as unset, which stands for the whole image.
    params.reference_area.region = reference_region_var.get();
    params.target_area.region = target_region_var.get();
    return params;
}

SaveChoice AppSettings::save_choice() const {
    // A save writes a result made with the settings shown, so their profile is its file's.
    return {&format_record_of(format_var.get()), bit_var.get() == kSixteenBits,
            static_cast<double>(quality_var.get()), cs_var.get()};
}

// The settings are written one after another, so code that reacts to the first changes can still
// read old values of the later ones.
void AppSettings::reset_to_defaults() {
    grain_var.set(kDefaultGrainStrength);
    structure_var.set(kDefaultStructureStrength);
    cs_var.set(Profile::sRGB);
    bit_var.set(kEightBits);
    format_var.set(FileType::PNG);
    quality_var.set(kDefaultJpegQuality);
    tileable_var.set(false);
    strength_var.set(kDefaultStrengthPercent);
    channels_var.set(MatchChannels::all);
    method_var.set(MatchMethod::mean_deviation);
    gamut_var.set(GamutHandling::clip);
    reference_region_var.set(std::nullopt);
    target_region_var.set(std::nullopt);
}

}  // namespace lumarix
