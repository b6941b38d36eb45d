#include "cli/standard_output.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "output/file_write_error.hpp"
#include "output/write_target.hpp"

namespace lumarix::cli {

namespace {

bool same_file(int a, int b) {
    struct stat x {};
    struct stat y {};
    return ::fstat(a, &x) == 0 && ::fstat(b, &y) == 0 && x.st_dev == y.st_dev &&
           x.st_ino == y.st_ino;
}

// Points `fd` at /dev/null.
bool point_nowhere(int fd) {
    const int nowhere = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    const bool moved = nowhere >= 0 && ::dup2(nowhere, fd) >= 0;
    if (nowhere >= 0 && nowhere != fd) ::close(nowhere);
    return moved;
}

}  // namespace

std::string claim_standard_output(const std::string& output) {
    int named = -1;
    try {
        named = find_write_target(output).descriptor;
    } catch (const FileWriteError&) {
        return output;  // the write will say what is wrong with it
    }
    if (named != STDOUT_FILENO && named != STDERR_FILENO) return output;
    std::fflush(stdout);
    std::fflush(stderr);
    const int image = ::fcntl(named, F_DUPFD_CLOEXEC, 3);
    if (image < 0) return output;
    // Each standard stream that would write into the image (the one named, and the other when
    // it is the same file, as after 2>&1) is moved to the other stream when that goes elsewhere,
    // and nowhere when it does not or is closed. Libraries that print to standard error (libpng's
    // warnings) then print beside the image, never into it.
    for (const int fd : {STDOUT_FILENO, STDERR_FILENO}) {
        if (fd != named && !same_file(fd, image)) continue;
        const int other = fd == STDOUT_FILENO ? STDERR_FILENO : STDOUT_FILENO;
        const bool moved =
            (!same_file(other, image) && ::dup2(other, fd) >= 0) || point_nowhere(fd);
        if (!moved) {
            ::close(image);
            return output;
        }
    }
    return "/dev/fd/" + std::to_string(image);
}

}  // namespace lumarix::cli
