/*
 * Runs one match from the parsed options: it settles the output format and names, reads the
 * reference or the look that stands for it, then matches the targets one after another. Format,
 * names, clashes and folders are checked before an image is decoded, so a command line refused
 * there costs no image work. The reference side is read once and stays unchanged through the loop,
 * which shares its settings and one set of reference statistics between targets. A target is
 * streamed, matched from its deep samples, or matched in 8 bits. A failure inside the loop is
 * printed, counted and recorded, and the next target still runs.
 */
#include "cli/match_run.hpp"

#include <chrono>
#include <filesystem>
#include <functional>
#include <iostream>
#include <new>
#include <optional>
#include <ostream>

#include "cli/alpha_run.hpp"
#include "cli/batch_run.hpp"
#include "cli/image_files.hpp"
#include "cli/output_plan.hpp"
#include "cli/standard_output.hpp"
#include "cli/streamed_png_run.hpp"
#include "export/encode_limits.hpp"
#include "export/image_encoding.hpp"
#include "export/profile_embedding.hpp"
#include "looks/cube_lut.hpp"
#include "looks/look_file.hpp"
#include "matching/deep_run.hpp"
#include "matching/full_resolution.hpp"
#include "matching/match_stats.hpp"
#include "matching/preview.hpp"
#include "matching/transparent_pixels.hpp"
#include "output/safe_file_write.hpp"

namespace lumarix::cli {
namespace fs = std::filesystem;
namespace {

// ".png, .jpg, .tif, .tga or .bmp": the extension each format is written with.
std::string written_extensions() {
    std::string list;
    for (std::size_t i = 0; i < FORMATS.size(); ++i) {
        // The conditional is evaluated before the append, so three extensions .a, .b and .c give
        // ".a, .b or .c": a comma before the second and " or " before the last.
        if (i > 0) list += i + 1 == FORMATS.size() ? " or " : ", ";
        list += FORMATS[i].record.ext;
    }
    return list;
}

// A file named by --output with the extension of a known format is written in that format only:
// another --format is refused.
OutputFormat choose_format(const MatchOptions& o, bool several, bool output_is_folder) {
    OutputFormat f;
    // With several targets the output is a folder, so its extension says nothing about the format
    // and is not looked up.
    const FormatRecord* named =
        several ? nullptr : format_for_name(fs::path(o.output).extension().string());
    if (!o.format.empty()) {
        f.record = format_for_name(o.format);
        if (!f.record) {
            throw UsageError("unknown format '" + o.format + "': use " + format_names());
        }
        // A single target may also go into a folder, and a folder whose name ends in .png does not
        // conflict with another --format.
        if (named && named != f.record && !output_is_folder) {
            throw UsageError("the output " + o.output + " is named as " +
                             std::string(type_name(named->type)) + " but --format is " +
                             std::string(type_name(f.record->type)));
        }
    } else {
        // This may be null, for a folder or an unknown extension; the fallback after this block
        // then picks the first entry of FORMATS.
        f.record = named;
        const std::string extension = fs::path(o.output).extension().string();
        const std::string_view unwritable = unwritable_image_format(extension);
        // Only extensions of known image formats that cannot be written are refused here. Any
        // other unknown extension goes on to the default format.
        if (!named && !output_is_folder && !unwritable.empty()) {
            throw UsageError("the output " + o.output + " is named as " + std::string(unwritable) +
                             ", which lumarix-match cannot write: name it " + written_extensions() +
                             ", or give --format to write one of those under this name");
        }
    }
    if (!f.record) f.record = &FORMATS.front().record;
    f.bits = o.bits;
    f.quality = o.quality;
    if (f.bits == 16 && !f.record->supports_16bit) {
        throw UsageError("16 bits are not available for " + std::string(type_name(f.record->type)) +
                         "; use 8");
    }
    // The range is checked whatever the format, so a bad quality is refused even when the result
    // has no use for it.
    if (f.quality < kMinJpegQuality || f.quality > kMaxJpegQuality) {
        throw UsageError("the quality must be from 10 to 100");
    }
    return f;
}

// Refuses, before processing, a result the chosen format cannot hold.
void check_result_size(const MatchOptions& o, int width, int height, const OutputFormat& format) {
    // A preview is written at its working size, so that is the size to test: a target too large
    // for the format in full can still pass as a preview.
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
    // Only the first occurrence is replaced. With written "/dev/fd/5" and given "/dev/stdout",
    // "cannot write /dev/fd/5" becomes "cannot write /dev/stdout"; a message without the written
    // name comes back unchanged.
    const std::size_t at = message.find(written);
    if (written != given && at != std::string::npos) message.replace(at, written.size(), given);
    return message;
}

// Whole milliseconds, cut and not rounded: 1.9 ms gives 1. The steady clock keeps a change of the
// system time out of the measure.
long long ms_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start)
        .count();
}

}  // namespace

namespace {

// The reference's side of a run: its image, or the look that stands for it, and the settings
// that hold for every target (a look's own, with those given on the command line over them).
struct ReferenceSide {
    // Stays empty when a look is used, as do the samples and the alpha.
    RgbImage image;  // in 8 bits, as the preview, looks and LUTs read it
    // At the precision of its file, for the full runs: `image` itself for an 8-bit file.
    ImageSamples samples;
    AlphaPlane alpha;  // the reference's, whose transparent pixels its statistics leave out
    std::optional<Look> look;
    // Complete once read_reference_side returns, masks included. The target loop copies it before
    // adding anything that belongs to one target.
    MatchParams params;
};

// Prints each failure under its file's name; false when reading failed.
bool read_input(std::ostream& err, const std::string& path, const std::function<void()>& read) {
    // The callback runs before this returns, so callers may capture locals by reference. It also
    // wraps writes, such as the look, the LUT and the report, to give them the same one-line
    // message under their file's name.
    try {
        read();
        return true;
    } catch (const std::exception& e) {
        err << "lumarix-match: " << path << ": " << e.what() << "\n";
        return false;
    }
}

// Gathers the reference's side in a fixed order: settings, masks, transparency, then the look to
// save. Each step builds on the one before. An empty result means that the failure has already
// been printed, so callers only have to return 1.
std::optional<ReferenceSide> read_reference_side(const MatchOptions& o, std::ostream& err,
                                                 int workers) {
    ReferenceSide side;
    side.params = o.params;
    if (!o.look.empty()) {
        if (!read_input(err, o.look, [&] { side.look = read_look_file(o.look); })) return {};
        // The look's settings replace the whole set, and the ones given on the command line are
        // then applied again in their order, so a given setting wins over the look's and a later
        // one over an earlier one.
        side.params = side.look->params;
        for (const auto& change : o.settings_given) change(side.params);
        // The target area belongs to this command line and was overwritten with the look's
        // settings above. It must be restored before the target mask is read below, or that mask
        // would be lost.
        side.params.target_area = o.params.target_area;
    } else if (!read_input(err, o.reference, [&] {
                   std::string note;
                   SamplesWithAlpha read =
                       read_samples_with_alpha(o.reference, side.params.profile, workers, &note);
                   side.samples = std::move(read.samples);
                   // A deep file is read a second time for its 8-bit form. An 8-bit file is
                   // copied, not moved, because the samples are still needed for the statistics.
                   side.image = side.samples.is_deep()
                                    ? read_image(o.reference, side.params.profile, workers)
                                    : side.samples.rgb;
                   side.alpha = std::move(read.alpha);
                   err << note;
               })) {
        return {};
    }
    if (!o.reference_mask.empty() && !read_input(err, o.reference_mask, [&] {
            side.params.reference_area.mask = read_mask(o.reference_mask);
        })) {
        return {};
    }
    if (!o.target_mask.empty() && !read_input(err, o.target_mask, [&] {
            side.params.target_area.mask = read_mask(o.target_mask);
        })) {
        return {};
    }
    // This must follow the reading of the reference mask: it takes the area with that mask in
    // place, while the mask's assignment would overwrite a mask set earlier. With a look there is
    // no alpha and the step is skipped.
    if (side.alpha && !read_input(err, o.reference, [&] {
            side.params.reference_area =
                without_transparent(side.params.reference_area, side.alpha.get());
        })) {
        return {};
    }
    // Comes last so that the saved look is made with the finished settings, with masks and
    // transparent pixels accounted for.
    if (!o.save_look.empty() && !read_input(err, o.save_look, [&] {
            write_look_file(o.save_look, make_look(side.image, side.params, workers));
        })) {
        return {};
    }
    return side;
}

// The files the run reads besides its targets.
std::vector<RunInput> run_inputs_of(const MatchOptions& o) {
    // Each path goes with the words that name its role, for the clash checks. The look and the
    // reference image exclude each other here: with a look, the reference path is not listed.
    std::vector<RunInput> inputs;
    if (o.look.empty()) {
        inputs.push_back({"the reference image", o.reference});
    } else {
        inputs.push_back({"the look file", o.look});
    }
    if (!o.reference_mask.empty()) inputs.push_back({"the reference mask", o.reference_mask});
    if (!o.target_mask.empty()) inputs.push_back({"the target mask", o.target_mask});
    return inputs;
}

// The files the run writes besides its images.
std::vector<SideOutput> side_outputs_of(const MatchOptions& o) {
    // Only the options that were given are listed, so an empty path never enters the clash checks.
    std::vector<SideOutput> side;
    if (!o.save_look.empty()) side.push_back({"--save-look", o.save_look});
    if (!o.save_lut.empty()) side.push_back({"--save-lut", o.save_lut});
    if (!o.report.empty()) side.push_back({"--report", o.report});
    return side;
}

}  // namespace

// Returns 0 when no target failed, skipped ones included, and 1 after a failure that was printed
// to err. A command line that cannot run leaves as a UsageError instead, so callers must catch it.
int run_match(const MatchOptions& given, std::ostream& err, bool show_progress) {
    const int workers = given.workers > 0 ? given.workers : logical_processor_count();
    if (given.targets.empty()) {  // only a look to save
        // The look is written inside read_reference_side, so the check that it does not clash with
        // an input has to come first. There are no targets or outputs to compare.
        check_side_outputs(side_outputs_of(given), run_inputs_of(given), {}, {});
        return read_reference_side(given, err, workers) ? 0 : 1;
    }
    MatchOptions o = given;
    // Works on a copy, so messages can still quote the output as it was typed, such as "-".
    if (o.output == "-") o.output = "/dev/stdout";
    if (o.shards > 0) {
        // From here on the run knows only its own share: the test for several targets, the pooled
        // statistics, the progress count and the report all cover these targets alone.
        o.targets = shard_of(o.targets, o.shard, o.shards);
        // With more shares than targets a share can be empty. That is a success, and it returns
        // before the reference is read or a report written.
        if (o.targets.empty()) return 0;
    }
    const bool several = o.targets.size() > 1;
    std::error_code ec;
    // The overload with an error code does not throw: a path that is missing or cannot be examined
    // counts as no folder.
    const bool output_is_folder = fs::is_directory(o.output, ec);
    if (several && !output_is_folder) {
        throw UsageError("with several targets --output must be an existing folder: " +
                         given.output);
    }
    // A path such as "out/" has an empty file name. If that folder does not exist there is neither
    // a file to write nor a folder to fill.
    if (!output_is_folder && fs::path(o.output).filename().empty()) {
        throw UsageError("--output names no file and no existing folder: " + o.output);
    }
    const OutputFormat format = choose_format(o, several, output_is_folder);
    std::vector<fs::path> outputs = plan_outputs(o.targets, o.output, output_is_folder, format);
    const std::vector<RunInput> inputs = run_inputs_of(o);
    // Both clash checks need the complete plan and must run before the first write, which could
    // otherwise replace a file that is still to be read.
    check_output_clashes(inputs, o.targets, outputs);
    check_side_outputs(side_outputs_of(o), inputs, o.targets, outputs);
    // All the output folders are tried before the reference is read, so that a long batch does not
    // stop late on a folder problem. The first one that fails ends the run.
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        try {
            check_output_folder(outputs[i]);
        } catch (const std::exception& e) {
            err << "lumarix-match: " << o.targets[i] << ": " << e.what() << "\n";
            return 1;
        }
    }
    // Without a folder there is exactly one target, so the front is the whole plan. The claim
    // comes after the checks, which work on the planned name, and from here the path may differ
    // from o.output; as_given turns it back in messages.
    if (!output_is_folder) outputs.front() = claim_standard_output(o.output);

    const std::optional<ReferenceSide> side = read_reference_side(o, err, workers);
    if (!side) return 1;
    const MatchParams& params = side->params;
    // Only a warning: the results are still written, with the profile's values but without the
    // profile.
    if (profile_lost_in(format.record->type, params.profile)) {
        err << "lumarix-match: warning: " << type_name(format.record->type)
            << " files cannot carry a colour profile, so the " << profile_key(params.profile)
            << " results will be shown as sRGB; PNG, JPEG and TIFF carry it\n";
    }
    // The method decides which statistics are taken. The same needs go to the reference, the
    // targets and the pool, so that they can be compared.
    const StatsNeeds needs = stats_needed(params.method);
    int failures = 0;
    const auto fail = [&](const std::string& target_path, const std::string& why) {
        // The progress line ends without a newline, so one is added to keep the message from
        // running on behind it.
        if (show_progress) err << "\n";
        err << "lumarix-match: " << target_path << ": " << why << "\n";
        ++failures;
    };

    // With a look or pooled statistics, the statistics are taken before any target is matched.
    std::optional<MatchStats> reference_stats;
    if (side->look) {
        reference_stats = side->look->reference;
    } else if (o.pooled || !o.save_lut.empty()) {
        reference_stats = match_stats_of_samples(side->samples, params.profile,
                                                 params.reference_area, needs, workers);
    }
    std::optional<MatchStats> pooled;
    // Marks targets whose failure was counted while pooling. The main loop reports them without
    // trying them again, so they are not counted twice.
    std::vector<bool> unreadable(o.targets.size(), false);
    if (o.pooled) {
        // Only the statistics are kept from this pass. The images are released one by one and read
        // again when matched, so memory does not grow with their number.
        std::vector<MatchStats> each;
        for (std::size_t i = 0; i < o.targets.size(); ++i) {
            try {
                const SamplesWithAlpha read =
                    read_samples_with_alpha(o.targets[i], params.profile, workers);
                each.push_back(match_stats_of_samples(
                    read.samples, params.profile,
                    without_transparent(params.target_area, read.alpha.get()), needs, workers));
            } catch (const std::exception& e) {
                fail(o.targets[i], e.what());
                unreadable[i] = true;
            }
        }
        // No target could be read, so there is nothing to pool or match, and the run ends before a
        // LUT or report is written.
        if (each.empty()) return 1;
        pooled = pool_stats(each, needs);
    }
    if (!o.save_lut.empty()) {
        if (passes_gate(params.structure)) {
            err << "lumarix-match: the structure step reads each pixel's neighbours and is not in "
                   "the LUT; it holds the rest of the match\n";
        }
        const bool written = read_input(err, o.save_lut, [&] {
            // The first target is read even with pooled statistics, because cube_lut takes its
            // pixels as well. If it cannot be read, the run ends here and no target is matched.
            const ImageWithAlpha read =
                read_image_with_alpha(o.targets.front(), params.profile, workers);
            const RgbImage& first = read.image;
            const MatchStats target_stats =
                pooled
                    ? *pooled
                    : match_stats_of_rgb(first, params.profile,
                                         without_transparent(params.target_area, read.alpha.get()),
                                         needs, workers);
            // The reference statistics are certain to be set: they come from the look or, because
            // a LUT is asked for, were taken above. The title uses the bare file name, so
            // "in/dusk.png" gives "Lumarix dusk.png".
            const std::string text = cube_lut(
                *reference_stats, target_stats, first, params, o.lut_size,
                "Lumarix " + fs::path(o.look.empty() ? o.reference : o.look).filename().string(),
                workers);
            write_file_safely(o.save_lut,
                              {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
        });
        if (!written) return 1;
    }

    // The reference's statistics are taken once, from its samples at the first target that needs
    // them, and serve every target after it, at either depth; a failure to take them is this
    // target's, as it would be the next one's.
    const auto reference_statistics = [&]() -> const MatchStats& {
        if (!reference_stats) {
            // If this throws, the optional stays empty and the next target that asks tries again.
            reference_stats = match_stats_of_samples(side->samples, params.profile,
                                                     params.reference_area, needs, workers);
        }
        return *reference_stats;
    };
    std::vector<ReportLine> report;
    for (std::size_t i = 0; i < o.targets.size(); ++i) {
        const std::string& target_path = o.targets[i];
        const auto began = std::chrono::steady_clock::now();
        // A line starts as written and is changed only by a failure or a skip.
        ReportLine line{target_path, outputs[i].string(), "written", "", 0.0, ""};
        const int failures_before = failures;
        // Closes the target's line on success and on failure alike, telling them apart by whether
        // the failure count has moved since the target began. Every path through the loop must add
        // one line, so a path that leaves early calls this, or pushes its line, before it
        // continues.
        const auto record = [&](std::string message) {
            if (failures > failures_before) {
                line.status = "failed";
                line.message = std::move(message);
            }
            // Milliseconds become seconds with three decimals: 1532 gives 1.532.
            line.seconds = static_cast<double>(ms_since(began)) / 1000.0;
            // The digest costs a pass over the output, so it is taken only for a report. It comes
            // before the push: if it throws during a call inside the try block, the handler
            // records the target as failed and the report still gets one line for it.
            if (line.status == "written" && !o.report.empty())
                line.digest = file_digest(outputs[i]);
            report.push_back(line);
        };
        if (unreadable[i]) {
            line.status = "failed";
            line.message = "unreadable";
            report.push_back(line);
            continue;
        }
        // A skipped target keeps 0 seconds, and its digest is still taken so that the report
        // describes the file in place.
        if (o.skip_existing && output_complete(outputs[i], target_path)) {
            line.status = "skipped";
            line.message = "the output is complete";
            if (!o.report.empty()) line.digest = file_digest(outputs[i]);
            report.push_back(line);
            continue;
        }
        std::string failure;
        if (show_progress) {
            // The carriage return and the escape sequence go back to the start of the line and
            // clear it, so a long name leaves no remains behind a shorter one. Without a newline
            // the text needs the flush to appear.
            err << "\r\033[K[" << i + 1 << "/" << o.targets.size() << "] " << target_path
                << std::flush;
        }
        try {
            // A reference of more than 8 bits a sample is matched from its own samples.
            if (!side->samples.is_deep() &&
                run_may_stream(outputs[i].string(), format.record->type, format.bits,
                               o.preview_size.has_value())) {
                // The statistics are passed as null when they have not been taken yet. The
                // pointers refer to objects that outlive the call.
                const StreamedInputs inputs{&side->image,
                                            reference_stats ? &*reference_stats : nullptr,
                                            pooled ? &*pooled : nullptr};
                std::optional<StreamedRun> streamed = match_png_streamed(
                    target_path, outputs[i].string(), params, inputs, workers,
                    [&](const std::string& note) {
                        if (!note.empty()) err << (show_progress ? "\n" : "") << note;
                    },
                    full_run_line(workers, params));
                // An empty result means that the target was not streamed, and control falls
                // through to reading the whole image below.
                if (streamed) {
                    // Keeps the reference statistics that the streamed run hands back, so that
                    // later targets need not take them again.
                    if (!reference_stats) reference_stats = std::move(streamed->reference_stats);
                    if (o.timings) {
                        if (show_progress) err << "\n";
                        err << "decode: " << streamed->decode_ms
                            << " ms\nprocess: " << streamed->process_ms
                            << " ms\nencode: " << streamed->encode_ms << " ms\n";
                    }
                    record(failure);
                    // Leaves from inside the try block, past the record call at the end of the
                    // loop, which is why the line was recorded just before.
                    continue;
                }
            }
            auto start = std::chrono::steady_clock::now();
            std::string note;
            // The preview reads 8 bits; a full run reads the file at its own precision.
            SamplesWithAlpha read;
            if (o.preview_size) {
                ImageWithAlpha eight =
                    read_image_with_alpha(target_path, params.profile, workers, &note);
                read.samples = ImageSamples{std::move(eight.image), {}};
                read.alpha = std::move(eight.alpha);
            } else {
                read = read_samples_with_alpha(target_path, params.profile, workers, &note);
            }
            ImageSamples samples = std::move(read.samples);
            if (!note.empty()) err << (show_progress ? "\n" : "") << note;
            err << alpha_dropped_line(target_path, read.alpha, format.record->type);
            // The target's transparent pixels take no part in its statistics.
            MatchParams target_params = params;
            target_params.target_area = without_transparent(params.target_area, read.alpha.get());
            const long long decode_ms = ms_since(start);
            // The size is known only after decoding. Checking it now spares the statistics and the
            // match for a result that could not be written.
            check_result_size(o, samples.cols(), samples.rows(), format);
            start = std::chrono::steady_clock::now();
            // A deep input, or a 16-bit result, is matched from the samples as read, and the
            // result quantised once from the float values.
            if (!o.preview_size &&
                (samples.is_deep() || side->samples.is_deep() || format.bits == 16)) {
                std::cout << full_run_line(workers, target_params) << std::endl;
                const MatchStats& reference = reference_statistics();
                const MatchStats own =
                    pooled ? *pooled
                           : match_stats_of_samples(samples, params.profile,
                                                    target_params.target_area, needs, workers);
                cv::Mat deep_result = process_samples_with_stats(
                    reference, own, samples, target_params, format.bits, workers);
                const long long process_ms = ms_since(start);
                // The processing time is taken before this release, and the alpha is held apart
                // from the samples because the write still needs it.
                samples = ImageSamples();  // the write needs only the result
                start = std::chrono::steady_clock::now();
                if (format.bits == 16) {
                    write_16bit_image(outputs[i].string(), deep_result, read.alpha, format, workers,
                                      params.profile, err);
                } else {
                    write_image_with_alpha(outputs[i].string(),
                                           RgbImage::adopt(std::move(deep_result)), read.alpha,
                                           format, workers, params.profile, err);
                }
                if (o.timings) {
                    if (show_progress) err << "\n";
                    err << "decode: " << decode_ms << " ms\nprocess: " << process_ms
                        << " ms\nencode: " << ms_since(start) << " ms\n";
                }
                record(failure);
                continue;
            }
            // Only 8-bit samples get this far in a full run, and a preview was read in 8 bits, so
            // the RGB image holds the whole target.
            RgbImage target = std::move(samples.rgb);
            samples = ImageSamples();
            RgbImage result;
            if (o.preview_size) {
                // The preview works from the reference image itself and does not ask for the
                // reference statistics, so a run of previews does not take them here.
                result = quick_preview_process(side->image, target, target_params, *o.preview_size,
                                               workers);
            } else {
                std::cout << full_run_line(workers, target_params) << std::endl;
                const MatchStats& reference = reference_statistics();
                const MatchStats target_stats =
                    pooled ? *pooled
                           : match_stats_of_rgb(target, params.profile, target_params.target_area,
                                                needs, workers);
                result =
                    process_with_stats(reference, target_stats, target, target_params, workers);
            }
            const long long process_ms = ms_since(start);
            target = RgbImage();  // the write needs only the result: the target's memory goes
            start = std::chrono::steady_clock::now();
            // A preview's result can differ in size from the target, so the alpha goes through
            // alpha_for_result first. The deep path above keeps the full size and passes it as
            // read.
            write_image_with_alpha(outputs[i].string(), result,
                                   alpha_for_result(read.alpha, result), format, workers,
                                   params.profile, err);
            const long long encode_ms = ms_since(start);
            if (o.timings) {
                if (show_progress) err << "\n";
                err << "decode: " << decode_ms << " ms\nprocess: " << process_ms
                    << " ms\nencode: " << encode_ms << " ms\n";
            }
        } catch (const std::bad_alloc&) {
            failure = "not enough memory to match it (the process may not allocate more)";
            fail(target_path, failure);
        } catch (const std::exception& e) {
            // A batch's files are named as planned; only a single output may have been given
            // another name for standard output.
            failure = output_is_folder ? std::string(e.what())
                                       : as_given(e.what(), outputs[i].string(), o.output);
            fail(target_path, failure);
        }
        // Reached after an 8-bit match or preview and after either handler. On success the message
        // is empty and the line stays written.
        record(failure);
    }
    if (show_progress) err << "\n";
    // The report is written after the loop, so it also covers failed and skipped targets. If it
    // cannot be written the run returns 1, even when every target succeeded.
    if (!o.report.empty() && !read_input(err, o.report, [&] {
            const std::string text = report_text(report);
            write_file_safely(o.report,
                              {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
        })) {
        return 1;
    }
    return failures == 0 ? 0 : 1;
}

}  // namespace lumarix::cli
