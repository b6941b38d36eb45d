#pragma once
// An image written to standard output or standard error.

#include <string>

namespace lumarix::cli {

// When `output` names this process's standard output or standard error (/dev/stdout,
// /dev/stderr, /dev/fd/1, ...), the image takes that descriptor for itself, and whatever else
// would be printed there (our console lines, a library's warnings) goes to the other standard
// stream instead, or nowhere when that one is closed or is the same file as the image, so that
// the image arrives unmixed. Returns the path to write the image to; any other output comes
// back unchanged.
std::string claim_standard_output(const std::string& output);

}  // namespace lumarix::cli
