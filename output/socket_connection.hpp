#pragma once
// A connection to the Unix stream socket that a write target names.

#include <filesystem>

#include "output/unique_fd.hpp"
#include "output/write_target.hpp"

namespace lumarix {

// Connects to the socket at `target` (which must be one); throws FileWriteError naming `shown`
// when it cannot, as when nothing listens there or the socket takes datagrams only.
UniqueFd connect_to_socket(const WriteTarget& target, const std::filesystem::path& shown);

}  // namespace lumarix
