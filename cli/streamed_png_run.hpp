#pragma once
// A full run of an 8-bit PNG target into an 8-bit PNG file that streams: the target's statistics
// are taken while its rows are decoded, and the result's rows are deflated and written to the
// output's temporary file while the rest of the result is still being matched, so that decoding,
// matching and encoding overlap instead of following one another. Neither the whole result file
// nor a copy of the target's data is held. The file is the same bytes as the run that does each
// step in turn (process_multicore or process_with_stats, then write_image), for every worker
// count, and it is written as carefully: through a temporary file beside the output, renamed
// over it only once whole, removed on a failure or an interruption; a damaged target is refused
// before the temporary file exists.

#include <functional>
#include <optional>
#include <string>

#include "colour/rgb_image.hpp"
#include "export/formats.hpp"
#include "matching/match_params.hpp"
#include "matching/match_stats.hpp"

namespace lumarix::cli {

// Whether a run may stream: a full run (not a preview) writing 8-bit PNG to a regular file or a
// new one (standard output, devices, FIFOs and sockets take the usual run, which writes nothing
// until the whole file is made).
bool run_may_stream(const std::string& output_path, FileType type, int bits, bool preview);

struct StreamedRun {
    long long decode_ms = 0;   // the target read and its statistics taken
    long long process_ms = 0;  // the result matched, and deflated and written as it came
    long long encode_ms = 0;   // the rest of the file, flushed and put in place
    // The reference's statistics, when the run took them itself, for the targets after it.
    std::optional<MatchStats> reference_stats;
};

// What the run needs besides its target: the reference's statistics when already taken (a look,
// --save-lut or an earlier target), else the reference image; the pooled statistics of the targets
// when pooled.
struct StreamedInputs {
    const RgbImage* reference = nullptr;
    const MatchStats* reference_stats = nullptr;
    const MatchStats* pooled = nullptr;
};

// The streaming run of one target into `output_path`. nullopt, with nothing written, when the
// target is not a file it reads (another kind of PNG or file, samples that need converting into
// the working profile, a file found damaged): the caller then runs as usual, which reads the file
// again and reports what is wrong with it. Once the target is read, `read(note)` is given what
// read_image says of it, and `run_line` is printed on standard output before the matching, as
// the usual run prints them. Throws as the usual run's steps do.
std::optional<StreamedRun> match_png_streamed(const std::string& target_path,
                                              const std::string& output_path,
                                              const MatchParams& params,
                                              const StreamedInputs& inputs, int workers,
                                              const std::function<void(const std::string&)>& read,
                                              const std::string& run_line);

}  // namespace lumarix::cli
