#pragma once
// Removing a write's temporary file when the program is interrupted.
//
// write_file_safely registers each temporary file for as long as it exists. A program that wants
// such files removed on SIGINT, SIGTERM and SIGHUP calls install_interrupt_cleanup() once at
// start: the handler then removes every registered file and ends the process by the same signal,
// so that its exit status is the usual one for that signal. The engine installs no handler
// itself; the desktop application gets none.
//
// The registrations are the engine's one piece of process-wide mutable state: a fixed table of
// slots that a signal handler can read without locks or allocation. When more temporary files
// exist at once than there are slots, the extra ones are not registered and an interruption
// leaves them behind.

#include <string_view>

namespace lumarix {

struct TemporaryFileSlot;

class TemporaryFileRegistration {
  public:
    TemporaryFileRegistration() = default;
    TemporaryFileRegistration(const TemporaryFileRegistration&) = delete;
    TemporaryFileRegistration& operator=(const TemporaryFileRegistration&) = delete;
    ~TemporaryFileRegistration() { withdraw(); }

    // Registers the file `name` in the open folder `folder`, which must stay open until the
    // registration is withdrawn. A name of more than 255 bytes is not registered.
    void register_file(int folder, std::string_view name);
    // Withdraws the registration, if any.
    void withdraw();

  private:
    TemporaryFileSlot* slot_ = nullptr;
};

// Installs the handler for SIGINT, SIGTERM and SIGHUP, except for a signal that is ignored
// (as a command started with nohup ignores SIGHUP), which stays ignored.
void install_interrupt_cleanup();

}  // namespace lumarix
