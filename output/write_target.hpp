#pragma once
// Where a write to a path lands.
//
// The path is followed one component at a time, links included, as the kernel follows it, so
// that the file to be written is known before anything is written:
// - each link is followed to what it names, through chains of links, up to 40 of them: a loop
//   ends there with "Too many levels of symbolic links";
// - in a folder that is sticky and that anyone may write to (such as /tmp), a link is followed
//   only when it belongs to the user or to the folder's owner. A link that another user planted
//   there is refused, as the kernel's protected-symlinks rule refuses it, whether or not the
//   kernel applies that rule itself;
// - a path into this process's own open descriptors (/dev/stdout, /dev/fd/N, /proc/self/fd/N)
//   names that descriptor;
// - the last component may be missing (a new file); every folder before it must exist.

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>

#include "output/unique_fd.hpp"

namespace lumarix {

struct WriteTarget {
    // At least 0 when the path names this open descriptor; the other fields are then unset.
    int descriptor = -1;
    UniqueFd folder;                      // the folder that holds `name`, opened for lookups only
    std::string folder_path;              // that folder's absolute path, without links
    std::string name;                     // the last component, never a link
    std::optional<struct stat> existing;  // what is at `name` now, when anything is
};

// Throws FileWriteError naming `path` when no file can be written there.
WriteTarget find_write_target(const std::filesystem::path& path);

}  // namespace lumarix
