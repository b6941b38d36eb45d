#include "cli/match_run.hpp"

#include <chrono>
#include <filesystem>
#include <iostream>
#include <new>
#include <ostream>

#include "cli/image_files.hpp"
#include "cli/output_plan.hpp"
#include "cli/standard_output.hpp"
#include "export/encode_limits.hpp"
#include "export/image_encoding.hpp"
#include "matching/full_resolution.hpp"
#include "matching/preview.hpp"

namespace lumarix::cli {
namespace fs = std::filesystem;
namespace {

// A file named by --output with the extension of a known format is written in that format only:
// another --format is refused.
OutputFormat choose_format(const MatchOptions& o, bool several, bool output_is_folder) {
    OutputFormat f;
    const FormatRecord* named =
        several ? nullptr : format_for_name(fs::path(o.output).extension().string());
    if (!o.format.empty()) {
        f.record = format_for_name(o.format);
        if (!f.record) {
            throw UsageError("unknown format '" + o.format + "': use " + format_names());
        }
        if (named && named != f.record && !output_is_folder) {
            throw UsageError("the output " + o.output + " is named as " +
                             std::string(type_name(named->type)) + " but --format is " +
                             std::string(type_name(f.record->type)));
        }
    } else {
        f.record = named;
    }
    if (!f.record) f.record = &FORMATS.front().record;
    f.bits = o.bits;
    f.quality = o.quality;
    if (f.bits == 16 && !f.record->supports_16bit) {
        throw UsageError("16 bits are not available for " + std::string(type_name(f.record->type)) +
                         "; use 8");
    }
    if (f.quality < kMinJpegQuality || f.quality > kMaxJpegQuality) {
        throw UsageError("the quality must be from 10 to 100");
    }
    return f;
}

// The output's folder must exist; checked for every output before anything is read.
void check_output_folder(const fs::path& out) {
    std::error_code ec;
    if (!out.parent_path().empty() && !fs::is_directory(out.parent_path(), ec)) {
        throw std::runtime_error("the output folder does not exist: " + out.parent_path().string());
    }
}

// Refuses, before processing, a result the chosen format cannot hold.
void check_result_size(const MatchOptions& o, const RgbImage& target, const OutputFormat& format) {
    int width = target.cols(), height = target.rows();
    if (o.preview_size) {
        const PreviewSize size = preview_working_size(width, height, *o.preview_size);
        width = size.width;
        height = size.height;
    }
    check_encodable_size(format.record->type, format.bits, width, height);
}

// A message about the output under the name the user gave it (standard output is written
// through a descriptor of its own, /dev/fd/N).
std::string as_given(std::string message, const std::string& written, const std::string& given) {
    const std::size_t at = message.find(written);
    if (written != given && at != std::string::npos) message.replace(at, written.size(), given);
    return message;
}

long long ms_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start)
        .count();
}

}  // namespace

int run_match(const MatchOptions& o, std::ostream& err, bool show_progress) {
    const bool several = o.targets.size() > 1;
    std::error_code ec;
    const bool output_is_folder = fs::is_directory(o.output, ec);
    if (several && !output_is_folder) {
        throw UsageError("with several targets --output must be an existing folder: " + o.output);
    }
    if (!output_is_folder && fs::path(o.output).filename().empty()) {
        throw UsageError("--output names no file and no existing folder: " + o.output);
    }
    const OutputFormat format = choose_format(o, several, output_is_folder);
    const int workers = o.workers > 0 ? o.workers : logical_processor_count();
    std::vector<fs::path> outputs = plan_outputs(o.targets, o.output, output_is_folder, format);
    check_output_clashes(o.reference, o.targets, outputs);
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        try {
            check_output_folder(outputs[i]);
        } catch (const std::exception& e) {
            err << "lumarix-match: " << o.targets[i] << ": " << e.what() << "\n";
            return 1;
        }
    }
    if (!output_is_folder) outputs.front() = claim_standard_output(o.output);

    RgbImage reference;
    try {
        reference = read_image(o.reference);
    } catch (const std::exception& e) {
        err << "lumarix-match: " << o.reference << ": " << e.what() << "\n";
        return 1;
    }

    int failures = 0;
    for (std::size_t i = 0; i < o.targets.size(); ++i) {
        const std::string& target_path = o.targets[i];
        if (show_progress) {
            err << "\r\033[K[" << i + 1 << "/" << o.targets.size() << "] " << target_path
                << std::flush;
        }
        try {
            auto start = std::chrono::steady_clock::now();
            RgbImage target = read_image(target_path);
            const long long decode_ms = ms_since(start);
            check_result_size(o, target, format);
            start = std::chrono::steady_clock::now();
            RgbImage result;
            if (o.preview_size) {
                result =
                    quick_preview_process(reference, target, o.params, *o.preview_size, workers);
            } else {
                std::cout << full_run_line(workers, o.params) << std::endl;
                result = process_multicore(reference, target, o.params, workers);
            }
            const long long process_ms = ms_since(start);
            target = RgbImage();  // the write needs only the result: the target's memory goes
            start = std::chrono::steady_clock::now();
            write_image(outputs[i].string(), result, format, workers);
            const long long encode_ms = ms_since(start);
            if (o.timings) {
                if (show_progress) err << "\n";
                err << "decode: " << decode_ms << " ms\nprocess: " << process_ms
                    << " ms\nencode: " << encode_ms << " ms\n";
            }
        } catch (const std::bad_alloc&) {
            if (show_progress) err << "\n";
            err << "lumarix-match: " << target_path
                << ": not enough memory to match it (the process may not allocate more)\n";
            ++failures;
        } catch (const std::exception& e) {
            if (show_progress) err << "\n";
            err << "lumarix-match: " << target_path << ": "
                << as_given(e.what(), outputs[i].string(), o.output) << "\n";
            ++failures;
        }
    }
    if (show_progress) err << "\n";
    return failures == 0 ? 0 : 1;
}

}  // namespace lumarix::cli
