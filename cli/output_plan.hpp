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

// Throws UsageError, naming the targets, when two outputs are one file (a/x.png and b/x.png, or
// x.png and x.tga, into one folder), or when an output is the reference or the input of another
// target, which it would overwrite. An output that is its own target's input is allowed: the
// target is read before it is written.
void check_output_clashes(const std::string& reference, const std::vector<std::string>& targets,
                          const std::vector<std::filesystem::path>& outputs);

}  // namespace lumarix::cli
