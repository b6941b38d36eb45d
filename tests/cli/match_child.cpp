/*
 * Runs a program in a forked child whose output goes to two files in its working folder, leaving
 * the test runner's own signals, user and limits untouched. start_match prepares the child and
 * execs; finish_match waits for it, reads both files back and deletes them. Both calls need the
 * same folder, since that is where the second finds the output. signal_masks can inspect the child
 * between the two.
 */
#include "match_child.hpp"

#include <fcntl.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace lumarix::test {

namespace {

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Ends the child with write and _exit, which skip the stdio buffers and exit handlers copied from
// the test runner. The status is 125 when the message got out and 126 when it did not.
[[noreturn]] void child_fails(const char* what) {
    const ssize_t n = ::write(STDERR_FILENO, what, std::char_traits<char>::length(what));
    ::_exit(n > 0 ? 125 : 126);
}

}  // namespace

pid_t start_match(const MatchChild& c) {
    const std::string out = c.folder + "/child-stdout";
    const std::string err = c.folder + "/child-stderr";
    std::vector<std::string> argv_text = {LUMARIX_MATCH_PATH};
    argv_text.insert(argv_text.end(), c.args.begin(), c.args.end());
    // These point into argv_text, so its strings must not change or move before execv.
    std::vector<char*> argv;
    for (std::string& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);

    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    // The child: nothing here may return to the test.
    const int out_fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    const int err_fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    // The dup2 copies do not inherit the close-on-exec flag, so they survive exec while the two
    // original descriptors close.
    if (out_fd < 0 || err_fd < 0 || ::dup2(out_fd, STDOUT_FILENO) < 0 ||
        ::dup2(err_fd, STDERR_FILENO) < 0 || ::chdir(c.folder.c_str()) != 0) {
        child_fails("cannot prepare the child\n");
    }
    // Ignored signals stay ignored across exec, so whatever the runner ignored is reset first and
    // the requested ones are set after.
    for (int s = 1; s < NSIG; ++s) std::signal(s, SIG_DFL);
    for (int s : c.ignored_signals) std::signal(s, SIG_IGN);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // Groups and gid go before uid, because after setuid the process lacks the right to change
    // them.
    if (c.as_nobody && ::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) {
        child_fails("cannot become nobody\n");
    }
    if (c.processes || c.file_size) {
        // Sanitizer runtimes check for leaks in a thread of their own, which a process limit
        // refuses.
        ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    }
    if (c.processes) {
        const rlimit limit{*c.processes, *c.processes};
        if (::setrlimit(RLIMIT_NPROC, &limit) != 0) child_fails("cannot limit processes\n");
    }
    if (c.file_size) {
        const rlimit limit{*c.file_size, *c.file_size};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) child_fails("cannot limit file sizes\n");
    }
    if (c.address_space) {
        const rlimit limit{*c.address_space, *c.address_space};
        if (::setrlimit(RLIMIT_AS, &limit) != 0) child_fails("cannot limit the address space\n");
    }
    ::alarm(c.deadline_seconds);  // kept across exec
    ::execv(argv[0], argv.data());
    child_fails("cannot start lumarix-match\n");
}

MatchOutcome finish_match(pid_t pid, const MatchChild& c) {
    int status = 0;
    MatchOutcome outcome;
    // On failure the default outcome goes back: exit_code -1, signal 0, no output.
    if (::waitpid(pid, &status, 0) != pid) return outcome;
    if (WIFEXITED(status)) outcome.exit_code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) outcome.signal = WTERMSIG(status);
    outcome.out = slurp(c.folder + "/child-stdout");
    outcome.err = slurp(c.folder + "/child-stderr");
    ::unlink((c.folder + "/child-stdout").c_str());
    ::unlink((c.folder + "/child-stderr").c_str());
    return outcome;
}

SignalMasks signal_masks(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    SignalMasks masks;
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string key, value;
        fields >> key >> value;
        // The masks are hexadecimal: 4002 has bits 1 and 14 set, which means signals 2 and 15.
        if (key == "SigCgt:") masks.caught = std::stoull(value, nullptr, 16);
        if (key == "SigIgn:") masks.ignored = std::stoull(value, nullptr, 16);
    }
    return masks;
}

}  // namespace lumarix::test
