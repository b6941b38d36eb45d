/*
 * Maps format names to export records and wraps the export module's decoders and encoders for the
 * command line. The colour readers follow one path: decode while a DecodeNotes collects remarks,
 * turn those and the profile's outcome into a note if the caller asked for one, then move the
 * pixels out. Masks skip the profile and the note. The writers unpack an OutputFormat and
 * dereference its record, so a null from format_for_name has to be dealt with before they are
 * called.
 */
#include "cli/image_files.hpp"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cctype>
#include <iostream>

#include "export/alpha_decoding.hpp"
#include "export/alpha_encoding.hpp"
#include "export/image_decoding.hpp"
#include "export/image_writing.hpp"

namespace lumarix::cli {

namespace {

// The lambda takes unsigned char because std::tolower is undefined for negative values, which a
// plain char can hold for non-ASCII bytes.
std::string lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

}  // namespace

// Drops one leading dot, then tries each record's type name and its filter patterns, so ".JPG"
// becomes "jpg" and is compared as "*.jpg". The result points into FORMATS, which is why the loops
// go by reference.
const FormatRecord* format_for_name(std::string_view name_or_extension) {
    std::string name = lower(name_or_extension);
    if (!name.empty() && name.front() == '.') name.erase(0, 1);
    // An empty name, or a lone dot, matches no record.
    if (name.empty()) return nullptr;
    for (const FormatEntry& entry : FORMATS) {
        if (name == lower(type_name(entry.record.type))) return &entry.record;
        for (const FileFilter& filter : entry.record.filter) {
            if ("*." + name == lower(filter.pattern)) return &entry.record;
        }
    }
    return nullptr;
}

std::string format_names() {
    std::string names;
    for (std::size_t i = 0; i < FORMATS.size(); ++i) {
        // The separator goes before each name but the first, and the one before the last name is "
        // or ".
        if (i > 0) names += i + 1 == FORMATS.size() ? " or " : ", ";
        names += lower(type_name(FORMATS[i].record.type));
    }
    return names;
}

// The returned view refers to a string literal, so it outlives the call. A writable extension
// comes back empty simply because the table does not list it, so an extension that becomes
// writable should leave the table.
std::string_view unwritable_image_format(std::string_view extension) {
    struct Kind {
        std::string_view extension, name;
    };
    static constexpr Kind kKinds[] = {
        {"webp", "WebP"},     {"gif", "GIF"},       {"avif", "AVIF"},        {"heic", "HEIF"},
        {"heif", "HEIF"},     {"jxl", "JPEG XL"},   {"jp2", "JPEG 2000"},    {"j2k", "JPEG 2000"},
        {"jpx", "JPEG 2000"}, {"exr", "OpenEXR"},   {"hdr", "Radiance HDR"}, {"pbm", "Netpbm"},
        {"pgm", "Netpbm"},    {"ppm", "Netpbm"},    {"pnm", "Netpbm"},       {"pam", "Netpbm"},
        {"pfm", "PFM"},       {"psd", "Photoshop"}, {"ico", "ICO"},          {"svg", "SVG"},
        {"xcf", "GIMP"},      {"dng", "DNG raw"},
    };
    std::string name = lower(extension);
    if (!name.empty() && name.front() == '.') name.erase(0, 1);
    for (const Kind& kind : kKinds) {
        if (name == kind.extension) return kind.name;
    }
    return {};
}

// Puts the decoder's own lines first, then at most one line about the profile. The order of the
// tests matters: a profile that was ignored is reported as such whatever the other fields say, and
// a file that carried none adds nothing.
std::string read_note(const std::string& path, Profile working, const DecodeNotes& decoding,
                      const InputColour& c) {
    const std::string key(profile_key(working));
    std::string note;
    for (const std::string& line : decoding.lines())
        note += "lumarix-match: " + path + ": " + line + "\n";
    if (!c.ignored.empty()) {
        note += "lumarix-match: warning: " + path + ": its colour profile (" + c.carried +
                ") is ignored: " + c.ignored + "; read as " + key + "\n";
    } else if (c.converted) {
        note += "lumarix-match: " + path + ": carries " + c.carried +
                (c.same_as ? " (" + std::string(profile_key(*c.same_as)) + ")" : "") +
                "; converted into the working " + key + "\n";
    } else if (!c.carried.empty()) {
        note += "lumarix-match: " + path + ": carries " + c.carried + ", the same as the working " +
                key + "; read as it is\n";
    }
    return note;
}

// The note is assigned, not appended, so a caller's earlier text is replaced. The explicit move is
// needed because returning a member of a local would otherwise copy it.
RgbImage read_image(const std::string& path, Profile working, int workers, std::string* note) {
    DecodeNotes decoding;
    DecodedImage read = decode_in_profile(path, working, {}, workers, &decoding);
    if (note) *note = read_note(path, working, decoding, read.colour);
    return std::move(read.image);
}

ImageSamples read_samples(const std::string& path, Profile working, int workers,
                          std::string* note) {
    DecodeNotes decoding;
    DecodedSamples read = decode_samples_in_profile(path, working, {}, workers, &decoding);
    if (note) *note = read_note(path, working, decoding, read.colour);
    return std::move(read.image);
}

ImageWithAlpha read_image_with_alpha(const std::string& path, Profile working, int workers,
                                     std::string* note) {
    DecodeNotes decoding;
    DecodedWithAlpha read = decode_in_profile_with_alpha(path, working, {}, workers, &decoding);
    if (note) *note = read_note(path, working, decoding, read.colour);
    return {std::move(read.image), std::move(read.alpha)};
}

SamplesWithAlpha read_samples_with_alpha(const std::string& path, Profile working, int workers,
                                         std::string* note) {
    // The file is read once and both decodes work on these bytes, so colours and alpha cannot come
    // from two different states of the file.
    const std::vector<std::uint8_t> bytes = read_image_file(path);
    DecodeNotes decoding;
    DecodedSamples read = decode_samples_bytes_in_profile(bytes, working, {}, workers, &decoding);
    if (note) *note = read_note(path, working, decoding, read.colour);
    // The size is taken here, before the return statement moves the image away.
    AlphaPlane alpha = decode_alpha_plane(bytes, cv::Size(read.image.cols(), read.image.rows()));
    return {std::move(read.image), std::move(alpha)};
}

std::shared_ptr<const cv::Mat> read_mask(const std::string& path) {
    const RgbImage image = decode_image_file(path);  // grey levels as stored, of no profile
    cv::Mat grey, in;
    cv::cvtColor(image.mat(), grey, cv::COLOR_RGB2GRAY);
    // On 8-bit levels the cut falls between 127 and 128: a level of 127 becomes 0 and 128 becomes
    // 255.
    cv::threshold(grey, in, 127.5, 255.0, cv::THRESH_BINARY);
    return std::make_shared<const cv::Mat>(std::move(in));
}

void write_image(const std::string& path, const RgbImage& image, const OutputFormat& format,
                 int workers, Profile profile, std::ostream& console) {
    // The qualified name picks the export module's function over the one of the same name in this
    // namespace. Of format.bits, just whether it is 16 is passed on.
    lumarix::write_image(image, path, *format.record, format.bits == 16, format.quality, console,
                         workers, profile);
}

void write_16bit_image(const std::string& path, const cv::Mat& rgb16, const AlphaPlane& alpha,
                       const OutputFormat& format, int workers, Profile profile,
                       std::ostream& console) {
    // format.bits is not consulted here, as the samples are 16-bit already.
    lumarix::write_16bit_image_with_alpha(rgb16, alpha, path, *format.record, format.quality,
                                          console, workers, profile);
}

void write_image_with_alpha(const std::string& path, const RgbImage& image, const AlphaPlane& alpha,
                            const OutputFormat& format, int workers, Profile profile,
                            std::ostream& console) {
    lumarix::write_image_with_alpha(image, alpha, path, *format.record, format.bits == 16,
                                    format.quality, console, workers, profile);
}

}  // namespace lumarix::cli
