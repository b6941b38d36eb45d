#pragma once

#include "colour/failures.hpp"

namespace lumarix {

// Raised when an image file cannot be decoded; the message says why.
class ImageDecodeError : public ImageFileError {
  public:
    using ImageFileError::ImageFileError;
};

}  // namespace lumarix
