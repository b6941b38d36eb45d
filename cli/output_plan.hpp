#pragma once
// Where each target's result goes, decided before anything is read.

#include <filesystem>
#include <string>
#include <vector>

#include "cli/image_files.hpp"

namespace lumarix::cli {

// The output of each target, in the order of `targets`: `output` itself, or with
// `output_is_folder` a file in that folder named after the target with the format's extension.
std::vector<std::filesystem::path> plan_outputs(const std::vector<std::string>& targets,
                                                const std::string& output, bool output_is_folder,
                                                const OutputFormat& format);

// A file the run reads besides its targets: the reference or the look, a mask.
struct RunInput {
    std::string what;  // "the reference image", "the target mask", ...
    std::string path;
};

// Throws UsageError, naming the files, when two outputs are one file (a/x.png and b/x.png, or
// x.png and x.tga, into one folder), or when an output is a file the run reads, which it would
// overwrite: one of `inputs` or any target, its own included. Paths are one file when they
// name it through links, hard links or other spellings.
void check_output_clashes(const std::vector<RunInput>& inputs,
                          const std::vector<std::string>& targets,
                          const std::vector<std::filesystem::path>& outputs);

// A file the run writes besides its images: the look, the LUT, the report.
struct SideOutput {
    std::string option;  // "--save-look", ...
    std::string path;
};

// Throws UsageError, naming the files, when a side output is a file the run reads (one of
// `inputs` or a target), one of the images' `outputs`, or another side output.
void check_side_outputs(const std::vector<SideOutput>& side, const std::vector<RunInput>& inputs,
                        const std::vector<std::string>& targets,
                        const std::vector<std::filesystem::path>& outputs);

// Throws std::runtime_error, with the reason and the folder, when the folder `output` would be
// written in is not a folder that can be reached: missing, a file, on a path through a file or
// a folder that may not be searched, or too long a path.
void check_output_folder(const std::filesystem::path& output);

}  // namespace lumarix::cli
