#include "cli/standard_output.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "output/file_write_error.hpp"
#include "output/write_target.hpp"

namespace lumarix::cli {

std::string claim_standard_output(const std::string& output) {
    try {
        if (find_write_target(output).descriptor != STDOUT_FILENO) return output;
    } catch (const FileWriteError&) {
        return output;  // the write will say what is wrong with it
    }
    std::fflush(stdout);
    const int image = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    if (image < 0) return output;
    if (::dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
        // Standard error is closed: what would be printed goes nowhere, still not into the image.
        const int nowhere = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        const bool moved = nowhere >= 0 && ::dup2(nowhere, STDOUT_FILENO) >= 0;
        if (nowhere >= 0) ::close(nowhere);
        if (!moved) {
            ::close(image);
            return output;
        }
    }
    return "/dev/fd/" + std::to_string(image);
}

}  // namespace lumarix::cli
