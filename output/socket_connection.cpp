#include "output/socket_connection.hpp"

#include <sys/socket.h>
#include <sys/un.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "output/file_write_error.hpp"

namespace lumarix {

namespace {

[[noreturn]] void fail(const std::filesystem::path& shown, const std::string& why) {
    throw FileWriteError("cannot write " + shown.string() + ": " + why);
}

}  // namespace

UniqueFd connect_to_socket(const WriteTarget& target, const std::filesystem::path& shown) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // A socket address holds a short path; the folder held open gives a short one for any.
    std::string path = target.folder_path + "/" + target.name;
    if (path.size() >= sizeof address.sun_path) {
        path = "/proc/self/fd/" + std::to_string(target.folder.get()) + "/" + target.name;
    }
    if (path.size() >= sizeof address.sun_path) fail(shown, "the socket's name is too long");
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);

    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd) fail(shown, std::strerror(errno));
    // A connect that waits for room in the listener's queue ends with EINTR when a signal is
    // caught meanwhile (by a handler without SA_RESTART). Linux then gives the connection up, not
    // carrying it on: the socket is left unconnected, yet polls writable with no error pending, so
    // it is connected again rather than waited on.
    int result;
    do {
        result = ::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        const int error = errno;
        fail(shown, std::string(std::strerror(error)) +
                        (error == EPROTOTYPE ? " (the socket takes datagrams, not a file)" : ""));
    }
    return fd;
}

}  // namespace lumarix
