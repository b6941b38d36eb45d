#pragma once
// Names the kind of a file, for messages.

#include <sys/types.h>

#include <string_view>

namespace lumarix {

// "a folder", "a FIFO", "a character device", ... for the file type bits of `mode` (st_mode).
std::string_view file_kind_name(mode_t mode);

}  // namespace lumarix
