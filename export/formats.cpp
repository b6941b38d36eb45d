/*
 * Looks up the fixed facts about an export format: its name, its longest side and its record in
 * FORMATS. A selector label is matched by position first and tried as a key after that. The
 * records returned are references into the table itself.
 */
#include "export/formats.hpp"

#include <stdexcept>
#include <string>

namespace lumarix {

std::string_view type_name(FileType type) {
    switch (type) {
        case FileType::PNG:
            return "PNG";
        case FileType::JPEG:
            return "JPEG";
        case FileType::TIFF:
            return "TIFF";
        case FileType::TGA:
            return "TGA";
        case FileType::BMP:
            return "BMP";
    }
    return "unknown";
}

std::optional<std::int64_t> format_side_limit(FileType type) {
    switch (type) {
        case FileType::PNG:
            return 1'000'000;
        case FileType::JPEG:
            return 65'500;
        case FileType::TGA:
            return 65'535;
        case FileType::TIFF:
        case FileType::BMP:
            break;
    }
    return std::nullopt;
}

const FormatRecord& format_at(std::string_view key) {
    // Taken by reference because the record is returned by reference; a copy would be gone on
    // return.
    for (const FormatEntry& entry : FORMATS) {
        if (entry.key == key) return entry.record;
    }
    throw std::out_of_range("unknown export format: " + std::string(key));
}

const FormatRecord& lookup_format(std::string_view label, const FormatLabels& labels) {
    // Built afresh at each call, so that it always follows the labels of the current language.
    for (std::size_t i = 0; i < labels.size(); ++i) {
        // Only the position counts: a match at index 2 gives the TIFF key, whatever the label
        // says.
        if (labels[i] == label) return format_at(FORMATS[i].key);
    }
    return format_at(label);
}

}  // namespace lumarix
