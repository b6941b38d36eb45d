#pragma once
// The export format table and the lookup from a format selector label to its record.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace lumarix {

// The encoder a format record selects.
enum class FileType { PNG, JPEG, TIFF, TGA, BMP };

// "PNG", "JPEG", "TIFF", "TGA" or "BMP".
std::string_view type_name(FileType type);

// One entry of a save dialog's filter list.
struct FileFilter {
    std::string_view label;
    std::string_view pattern;
};

struct FormatRecord {
    std::string_view ext;  // default extension, with its leading point
    FileType type;
    std::span<const FileFilter> filter;
    bool supports_16bit;
    bool quality_setting;  // takes the JPEG quality
};

struct FormatEntry {
    std::string_view key;
    FormatRecord record;
};

// The table keys: the English labels of the five export formats.
inline constexpr std::string_view kFormatPng = "PNG (Lossless)";
inline constexpr std::string_view kFormatJpeg = "JPEG (Compressed)";
inline constexpr std::string_view kFormatTiff = "TIFF (Lossless)";
inline constexpr std::string_view kFormatTga = "TGA (Truevision)";
inline constexpr std::string_view kFormatBmp = "BMP (Bitmap)";

inline constexpr std::array<FileFilter, 1> kPngFilter{{{"PNG", "*.png"}}};
inline constexpr std::array<FileFilter, 2> kJpegFilter{{{"JPEG", "*.jpg"}, {"JPEG", "*.jpeg"}}};
inline constexpr std::array<FileFilter, 2> kTiffFilter{{{"TIFF", "*.tif"}, {"TIFF", "*.tiff"}}};
inline constexpr std::array<FileFilter, 1> kTgaFilter{{{"TGA", "*.tga"}}};
inline constexpr std::array<FileFilter, 1> kBmpFilter{{{"BMP", "*.bmp"}}};

// The export formats, in the order the format selector offers them.
inline constexpr std::array<FormatEntry, 5> FORMATS{{
    {kFormatPng, {".png", FileType::PNG, kPngFilter, true, false}},
    {kFormatJpeg, {".jpg", FileType::JPEG, kJpegFilter, false, true}},
    {kFormatTiff, {".tif", FileType::TIFF, kTiffFilter, true, false}},
    {kFormatTga, {".tga", FileType::TGA, kTgaFilter, false, false}},
    {kFormatBmp, {".bmp", FileType::BMP, kBmpFilter, false, false}},
}};

// The labels that the format selector shows in one language, in table order (the PNG, JPEG,
// TIFF, TGA and BMP entries of the format list).
using FormatLabels = std::array<std::string_view, 5>;

// Resolves a format selector label: a label among `labels` stands for the key at its
// position; any other label is taken as a key itself. Throws std::out_of_range when the
// result is no key of FORMATS.
const FormatRecord& lookup_format(std::string_view label, const FormatLabels& labels);

// The longest side that a format's own library or header allows, in reading and in writing
// alike: libpng's default of 1,000,000, libjpeg's 65,500, the 16-bit fields of a TGA header.
// None for TIFF and BMP, whose limits lie elsewhere.
std::optional<std::int64_t> format_side_limit(FileType type);

// The record at `key`. Throws std::out_of_range for an unknown key.
const FormatRecord& format_at(std::string_view key);

}  // namespace lumarix
