/*
 * Loops over write until the descriptor has taken the whole buffer, sleeping in poll while a
 * non-blocking one is full and turning other failures into a FileWriteError.
 */
#include "output/write_all.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "output/file_write_error.hpp"

namespace lumarix {

void write_all(int fd, std::span<const std::uint8_t> bytes, const std::filesystem::path& shown) {
    std::size_t done = 0;
    const auto fail = [&](const std::string& why) {
        std::string message = "cannot write " + shown.string() + ": " + why;
        if (done > 0) {
            message += " (" + std::to_string(done) + " of " + std::to_string(bytes.size()) +
                       " bytes written)";
        }
        throw FileWriteError(message);
    };
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // There is no timeout. An error or hang-up on the descriptor also ends the wait, and
            // the next write then gives the reason.
            pollfd wait{fd, POLLOUT, 0};
            if (::poll(&wait, 1, -1) < 0 && errno != EINTR) fail(std::strerror(errno));
            continue;
        }
        if (n < 0) fail(std::strerror(errno));
        // Counting 0 as progress would loop for ever.
        if (n == 0) fail("the file accepted no more data");
        done += static_cast<std::size_t>(n);
    }
}

}  // namespace lumarix
