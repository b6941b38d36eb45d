// Outputs that are not regular files: devices, FIFOs and this process's open descriptors are
// written into, never replaced.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "output/safe_file_write.hpp"
#include "tests/support/test_support.hpp"

namespace lumarix {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using test::folder_entries;
using test::read_bytes;
using test::TempFolder;
using test::write_bytes;

Bytes bytes_of(std::size_t count, std::uint8_t seed) {
    Bytes bytes(count);
    for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(i * 29 + seed);
    return bytes;
}

std::string failure_of(const fs::path& target, const Bytes& bytes) {
    try {
        write_file_safely(target, bytes);
    } catch (const FileWriteError& e) {
        return e.what();
    }
    return "";
}

Bytes read_all(int fd) {
    Bytes got;
    std::uint8_t buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        got.insert(got.end(), buffer, buffer + n);
    return got;
}

mode_t kind_of(const fs::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? (info.st_mode & S_IFMT) : 0;
}

// More than a pipe holds, so that the writer has to wait for its reader.
const Bytes kImage = bytes_of(300 * 1024, 3);

TEST(SpecialOutputs, AFifosReaderGetsTheWholeFileAndTheFifoStays) {
    TempFolder folder;
    const fs::path fifo = folder.path() / "out.png";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    Bytes got;
    std::thread reader([&] {
        const int fd = ::open(fifo.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return;
        got = read_all(fd);
        ::close(fd);
    });
    const std::string message = failure_of(fifo, kImage);
    reader.join();
    EXPECT_EQ(message, "");
    EXPECT_EQ(got, kImage);
    EXPECT_EQ(kind_of(fifo), static_cast<mode_t>(S_IFIFO));
    EXPECT_EQ(folder_entries(folder.path()), std::vector<std::string>{"out.png"});
}

// Copies of /dev/null and /dev/full, made under the test's folder; making them needs root.
TEST(SpecialOutputs, DevicesAreWrittenIntoAndStayDevices) {
    TempFolder folder;
    struct Case {
        const char* name;
        unsigned minor;
        const char* failure;  // "" for none
    };
    const Case cases[] = {{"null", 3, ""}, {"full", 7, "No space left on device"}};
    for (const Case& c : cases) {
        const fs::path device = folder.path() / c.name;
        if (::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, c.minor)) != 0) {
            GTEST_SKIP() << "making a device node needs root: " << std::strerror(errno);
        }
        const std::string message = failure_of(device, kImage);
        if (*c.failure == '\0') {
            EXPECT_EQ(message, "") << c.name;
        } else {
            EXPECT_NE(message.find(c.failure), std::string::npos) << c.name << ": " << message;
        }
        EXPECT_EQ(kind_of(device), static_cast<mode_t>(S_IFCHR)) << c.name;
    }
    EXPECT_EQ(folder_entries(folder.path()), (std::vector<std::string>{"full", "null"}));
}

// /dev/stdout and its kin name an open descriptor: the bytes go to it where it stands, as a
// shell's `> file`, `>> log` or `| command` left it, and nothing is replaced.
TEST(SpecialOutputs, APathToAnOpenDescriptorWritesIntoThatDescriptor) {
    TempFolder folder;
    const fs::path log = folder.path() / "log";
    const Bytes head = {'l', 'o', 'g', '\n'};
    struct Case {
        const char* shell_form;
        int flags;  // of the file's descriptor; -1 for a pipe
        std::string path_form;
        Bytes expected;
    };
    Bytes appended = head;
    appended.insert(appended.end(), kImage.begin(), kImage.end());
    const Case cases[] = {
        {"> file", O_WRONLY | O_TRUNC, "/dev/fd/", kImage},
        {">> log", O_WRONLY | O_APPEND, "/proc/self/fd/", appended},
        {">> log", O_WRONLY | O_APPEND, "/dev/fd/", appended},
        {"| command", -1, "/dev/fd/", kImage},
    };
    for (const Case& c : cases) {
        write_bytes(log, head);
        struct stat before {};
        ASSERT_EQ(::stat(log.c_str(), &before), 0);
        int pipe_fds[2] = {-1, -1};
        int fd = -1;
        if (c.flags < 0) {
            ASSERT_EQ(::pipe(pipe_fds), 0);
            fd = pipe_fds[1];
        } else {
            fd = ::open(log.c_str(), c.flags | O_CLOEXEC);
            ASSERT_GE(fd, 0);
        }
        Bytes piped;
        std::thread reader([&] {
            if (c.flags < 0) piped = read_all(pipe_fds[0]);
        });
        const std::string message = failure_of(c.path_form + std::to_string(fd), kImage);
        ::close(fd);
        reader.join();
        if (c.flags < 0) ::close(pipe_fds[0]);
        EXPECT_EQ(message, "") << c.shell_form << " " << c.path_form;
        EXPECT_EQ(c.flags < 0 ? piped : read_bytes(log), c.expected) << c.shell_form;
        struct stat after {};
        ASSERT_EQ(::stat(log.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino) << c.shell_form << ": the file was replaced";
    }
    EXPECT_EQ(folder_entries(folder.path()), std::vector<std::string>{"log"});
    EXPECT_NE(failure_of("/dev/fd/987654", kImage).find("Bad file descriptor"), std::string::npos);
}

// A socket bound at `path`, of `type`; listening when asked. -1 when it cannot be made.
int bound_socket(const fs::path& path, int type, bool listening) {
    const int fd = ::socket(AF_UNIX, type | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string name = path.string();
    if (fd < 0 || name.size() >= sizeof address.sun_path) return -1;
    std::copy(name.begin(), name.end(), address.sun_path);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        (listening && ::listen(fd, 1) != 0)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A Unix stream socket that something listens on receives the file; one that nothing listens
// on, or that takes datagrams only, is named in the error. The socket file stays either way.
TEST(SpecialOutputs, AUnixSocketIsConnectedToAndWritten) {
    struct Case {
        const char* what;
        int type;
        bool listening;
        const char* failure;  // "" for none
    };
    const Case cases[] = {
        {"a listening stream socket", SOCK_STREAM, true, ""},
        {"a stream socket without a listener", SOCK_STREAM, false, "Connection refused"},
        {"a datagram socket", SOCK_DGRAM, false, "datagrams"},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        const fs::path socket_path = folder.path() / "out.png";
        const int server = bound_socket(socket_path, c.type, c.listening);
        ASSERT_GE(server, 0) << c.what;
        Bytes got;
        std::thread reader([&] {
            if (!c.listening) return;
            const int connection = ::accept(server, nullptr, nullptr);
            if (connection < 0) return;
            got = read_all(connection);
            ::close(connection);
        });
        const std::string message = failure_of(socket_path, kImage);
        reader.join();
        ::close(server);
        if (*c.failure == '\0') {
            EXPECT_EQ(message, "") << c.what;
            EXPECT_EQ(got, kImage) << c.what;
        } else {
            EXPECT_NE(message.find(c.failure), std::string::npos) << c.what << ": " << message;
        }
        EXPECT_EQ(kind_of(socket_path), static_cast<mode_t>(S_IFSOCK)) << c.what;
        EXPECT_EQ(folder_entries(folder.path()), std::vector<std::string>{"out.png"}) << c.what;
    }
}

std::atomic<int> signals_caught{0};

void count_signal(int) {
    signals_caught.fetch_add(1);
}

// Whether thread `tid` of this process is in a connect() call, waiting up to ten seconds for it.
bool in_connect(pid_t tid) {
    const std::string file = "/proc/self/task/" + std::to_string(tid) + "/syscall";
    const std::string connect_call = std::to_string(SYS_connect) + " ";
    for (int tries = 0; tries < 10'000; ++tries) {
        std::ifstream in(file);
        std::string line;
        std::getline(in, line);
        if (line.rfind(connect_call, 0) == 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// A connect to a listener whose queue is full waits; a signal caught meanwhile by a handler
// installed without SA_RESTART ends it with EINTR. On Linux an interrupted connect to a Unix
// socket is given up, not carried on (the socket then polls writable, with no error, and is not
// connected), so it is made again: it waits its turn and the file arrives whole.
TEST(SpecialOutputs, AConnectInterruptedByASignalIsMadeAgain) {
    TempFolder folder;
    const fs::path socket_path = folder.path() / "out.png";
    const test::ChildResult child = test::run_in_child([&]() -> std::string {
        ::alarm(60);  // ends the child should it hang
        const int server = bound_socket(socket_path, SOCK_STREAM, true);
        if (server < 0) return "no listener";
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        socket_path.string().copy(address.sun_path, sizeof address.sun_path - 1);
        int queued = 0;  // connections that fill the listener's queue
        for (;;) {
            const int filler = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            if (::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
                if (errno != EAGAIN) return std::string("filler: ") + std::strerror(errno);
                ::close(filler);
                break;
            }
            ++queued;
        }
        struct sigaction action {};
        action.sa_handler = count_signal;  // and no SA_RESTART
        if (::sigaction(SIGUSR1, &action, nullptr) != 0) return "no handler";
        const pid_t writer_tid = ::gettid();
        const pthread_t writer = ::pthread_self();
        std::string seen;
        Bytes got;
        std::thread listener([&] {
            if (!in_connect(writer_tid)) {
                seen = "the write never waited in connect";
                return;
            }
            ::pthread_kill(writer, SIGUSR1);
            while (signals_caught.load() == 0) std::this_thread::yield();
            if (!in_connect(writer_tid)) seen = "no second connect";
            for (int i = 0; i < queued; ++i) ::close(::accept(server, nullptr, nullptr));
            if (!seen.empty()) return;
            const int connection = ::accept(server, nullptr, nullptr);
            got = read_all(connection);
            ::close(connection);
        });
        const std::string message = failure_of(socket_path, kImage);
        listener.join();
        if (!seen.empty()) return seen + "; " + message;
        if (!message.empty()) return message;
        if (signals_caught.load() != 1) return "signals: " + std::to_string(signals_caught.load());
        return got == kImage ? "whole" : "got " + std::to_string(got.size()) + " bytes";
    });
    EXPECT_TRUE(child.exited_with(0)) << child.status;
    EXPECT_EQ(child.report, "whole");
}

}  // namespace
}  // namespace lumarix
