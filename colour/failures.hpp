#pragma once
// The failures the engine reports to a person rather than to a programmer.
//
// Every one derives from UserFacingFailure as well as from the standard class
// that says what kind it is, so a caller can tell "the user's input or file
// cannot be used, and the message says why" from a fault in the program with
// one catch, while code that catches the standard classes sees no change.

#include <stdexcept>

namespace lumarix {

class UserFacingFailure {
  public:
    virtual ~UserFacingFailure() = default;
};

// An input the engine cannot work with: a missing image, an unknown profile, a
// target too elongated to preview.
class InputError : public std::invalid_argument, public UserFacingFailure {
  public:
    using std::invalid_argument::invalid_argument;
};

// An image file that cannot be read or written; the export module's decode,
// encode and write errors are of this kind.
class ImageFileError : public std::runtime_error, public UserFacingFailure {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace lumarix
