#pragma once

#include <stdexcept>

namespace lumarix {

// Raised when an image file cannot be decoded; the message says why.
class ImageDecodeError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace lumarix
