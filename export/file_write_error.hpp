#pragma once

#include <stdexcept>

namespace lumarix {

// Raised when a file cannot be written; the message names the file and the reason.
class FileWriteError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace lumarix
