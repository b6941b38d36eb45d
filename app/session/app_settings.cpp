#include "app/session/app_settings.hpp"

#include <stdexcept>
#include <string>

namespace lumarix {

const FormatRecord& format_record_of(FileType type) {
    for (const FormatEntry& entry : FORMATS) {
        if (entry.record.type == type) return entry.record;
    }
    throw std::out_of_range("no export format of type " + std::string(type_name(type)));
}

MatchParams AppSettings::match_params() const {
    return {cs_var.get(), grain_var.get(), structure_var.get(),
            tileable_var.get() ? EdgeMode::wrapped : EdgeMode::mirrored};
}

SaveChoice AppSettings::save_choice() const {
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
