/*
 * Describes the exception being handled as a kind, a message and a trace. The kind comes from the
 * C++ runtime, the message from throwing the exception again, and the trace from the stack as it
 * stands in the catch block, not at the throw.
 */
#include "app/session/failure_report.hpp"

#include <cxxabi.h>
#include <execinfo.h>

#include <cstdlib>
#include <exception>
#include <memory>
#include <string_view>
#include <typeinfo>

namespace lumarix {
namespace {

constexpr int kMaxTraceCalls = 24;

// A name that cannot be demangled, such as a plain C one, comes back unchanged. The runtime
// allocates its answer with malloc, hence std::free.
std::string demangled(const char* name) {
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> plain(
        abi::__cxa_demangle(name, nullptr, nullptr, &status), &std::free);
    return status == 0 && plain ? std::string(plain.get()) : std::string(name);
}

// Our own types are shown without their namespace.
std::string kind_name(const std::type_info* type) {
    // The runtime has no type to give for an exception that did not come from C++.
    if (!type) return "unknown failure";
    std::string name = demangled(type->name());
    constexpr std::string_view ours = "lumarix::";
    if (name.starts_with(ours)) name.erase(0, ours.size());
    return name;
}

// A frame as the C library writes it, "module(symbol+offset) [address]", with
// the symbol demangled.
std::string readable_frame(std::string frame) {
    // "prog(_Z3runv+0x1a)" becomes "prog(run()+0x1a)". A frame without a symbol, such as
    // "prog(+0x1a)", is returned as it is.
    const auto open = frame.find('(');
    const auto plus = frame.find('+', open == std::string::npos ? 0 : open);
    if (open == std::string::npos || plus == std::string::npos || plus == open + 1) return frame;
    const std::string symbol = frame.substr(open + 1, plus - open - 1);
    return frame.substr(0, open + 1) + demangled(symbol.c_str()) + frame.substr(plus);
}

std::string caught_here_trace() {
    // One slot more than the limit, for this function's own frame, which the loop leaves out.
    void* calls[kMaxTraceCalls + 1];
    const int count = backtrace(calls, kMaxTraceCalls + 1);
    // The strings lie in the same block as the array, so freeing the array frees them too.
    std::unique_ptr<char*, decltype(&std::free)> names(backtrace_symbols(calls, count), &std::free);
    if (!names) return {};
    std::string trace;
    for (int i = 1; i < count; ++i) {  // 0 is this function
        trace += "  at " + readable_frame(names.get()[i]) + "\n";
    }
    return trace;
}

}  // namespace

std::string FailureReport::summary() const {
    return kind + ": " + message;
}

std::string FailureReport::text() const {
    if (trace.empty()) return summary();
    return summary() + "\n\nCaught at:\n" + trace;
}

FailureReport describe_current_failure() {
    FailureReport report;
    // A bare throw with no exception in flight would end the program, so that case is answered
    // first.
    if (!std::current_exception()) return {"unknown failure", "no failure is being handled", {}};
    report.kind = kind_name(abi::__cxa_current_exception_type());
    try {
        // Throwing it again is the way to reach the object by its type; the caller's handler still
        // holds the exception afterwards.
        throw;
    } catch (const std::exception& e) {
        report.message = e.what();
    } catch (...) {
        report.message = "no message";
    }
    report.trace = caught_here_trace();
    return report;
}

}  // namespace lumarix
