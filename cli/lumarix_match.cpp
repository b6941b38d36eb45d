// lumarix-match: the matching engine on the command line, for batch work.

#include <unistd.h>

#include <csignal>
#include <iostream>

#include "cli/match_options.hpp"
#include "cli/match_run.hpp"
#include "output/interrupt_cleanup.hpp"
#include "parallel/thread_limits.hpp"

int main(int argc, char** argv) {
    lumarix::set_thread_limit_variables();
    lumarix::keep_opencv_on_the_calling_thread();
    // An interrupted write leaves no temporary file; a file-size limit makes a write fail with
    // "File too large" instead of ending the process.
    lumarix::install_interrupt_cleanup();
    std::signal(SIGXFSZ, SIG_IGN);
    // Our lines go to standard error through a stream of their own, and std::cerr itself writes
    // nowhere: OpenCV prints a failed decode there as well as throwing, which would repeat in
    // its words the one line of ours that says why the file was refused.
    std::ostream console(std::cerr.rdbuf());
    std::cerr.rdbuf(nullptr);
    using namespace lumarix::cli;
    try {
        const MatchOptions options = parse_match_options({argv + 1, argv + argc});
        if (options.help) {
            std::cout << match_usage();
            return 0;
        }
        if (options.version) {
            std::cout << "lumarix-match " LUMARIX_VERSION "\n";
            return 0;
        }
        const bool progress = options.targets.size() > 1 && ::isatty(STDERR_FILENO);
        return run_match(options, console, progress);
    } catch (const UsageError& e) {
        console << "lumarix-match: " << e.what() << " (see lumarix-match --help)\n";
        return 2;
    }
}
