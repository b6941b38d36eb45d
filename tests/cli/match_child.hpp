#pragma once
// Runs lumarix-match as a child process under limits that must not touch the test runner.

#include <sys/resource.h>
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace lumarix::test {

struct MatchChild {
    std::vector<std::string> args;        // after the program name
    std::string folder;                   // the working folder; also holds the captured output
    std::optional<rlim_t> processes;      // RLIMIT_NPROC
    std::optional<rlim_t> file_size;      // RLIMIT_FSIZE, bytes
    std::optional<rlim_t> address_space;  // RLIMIT_AS, bytes
    bool as_nobody = false;               // user and group 65534 when running as root
    std::vector<int> ignored_signals;     // ignored when the program starts, as under nohup
    unsigned deadline_seconds = 300;      // then SIGALRM ends a child that hangs
};

struct MatchOutcome {
    int exit_code = -1;  // -1 when ended by a signal
    int signal = 0;      // the signal that ended it, or 0
    std::string out, err;
};

// Starts the program; `finish` waits for it.
pid_t start_match(const MatchChild& child);
MatchOutcome finish_match(pid_t pid, const MatchChild& child);

inline MatchOutcome run_match_child(const MatchChild& child) {
    return finish_match(start_match(child), child);
}

// The signals that process `pid` catches and ignores (SigCgt and SigIgn of /proc/PID/status),
// each bit 1 << (signal - 1).
struct SignalMasks {
    unsigned long long caught = 0, ignored = 0;
};
SignalMasks signal_masks(pid_t pid);

}  // namespace lumarix::test
