#pragma once
// An image written to standard output.

#include <string>

namespace lumarix::cli {

// When `output` names this process's standard output (/dev/stdout, /dev/fd/1, ...), the image
// takes that descriptor for itself and whatever else would be printed there (the engine's
// console lines) goes to standard error instead (nowhere when standard error is closed), so that
// the image arrives unmixed. Returns the path to write the image to; any other output comes back
// unchanged.
std::string claim_standard_output(const std::string& output);

}  // namespace lumarix::cli
