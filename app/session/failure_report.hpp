#pragma once
// What the interface tells about a failure that it caught: the kind of the
// failure, its message and the calls that led to the place where it was caught.

#include <string>

namespace lumarix {

struct FailureReport {
    std::string kind;     // the failure's type, such as "std::invalid_argument"
    std::string message;  // what the failure says of itself
    std::string trace;    // one call a line, innermost first; empty where none is available

    // "kind: message", then the trace on the lines below it.
    std::string text() const;
    // "kind: message".
    std::string summary() const;
};

// Describes the failure being handled. Call it inside a catch block, where the
// failure is caught, so that the trace shows that place.
FailureReport describe_current_failure();

}  // namespace lumarix
