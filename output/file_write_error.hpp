#pragma once

#include "colour/failures.hpp"

namespace lumarix {

// Raised when a file cannot be written; the message names the file and the reason.
class FileWriteError : public ImageFileError {
  public:
    using ImageFileError::ImageFileError;
};

}  // namespace lumarix
