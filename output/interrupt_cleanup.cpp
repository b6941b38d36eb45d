#include "output/interrupt_cleanup.hpp"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace lumarix {

namespace {

constexpr int kInterruptions[] = {SIGINT, SIGTERM, SIGHUP};

enum SlotState : int { kFree, kFilling, kArmed, kRemoving };

}  // namespace

struct TemporaryFileSlot {
    std::atomic<int> state{kFree};
    int folder = -1;
    char name[NAME_MAX + 1] = {};
};

namespace {

static_assert(std::atomic<int>::is_always_lock_free, "the handler needs lock-free atomics");

// Enough for every write that runs at once in practice (one per save, one per output).
constexpr std::size_t kSlots = 16;
std::array<TemporaryFileSlot, kSlots> slots;

extern "C" void remove_temporaries_and_end(int signal_number) {
    const int saved_errno = errno;
    for (TemporaryFileSlot& slot : slots) {
        int armed = kArmed;
        if (slot.state.compare_exchange_strong(armed, kRemoving)) {
            ::unlinkat(slot.folder, slot.name, 0);
        }
    }
    // Ended by the same signal once the handler returns (it is blocked until then).
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
    errno = saved_errno;
}

}  // namespace

void TemporaryFileRegistration::register_file(int folder, std::string_view name) {
    withdraw();
    if (name.size() > NAME_MAX) return;
    for (TemporaryFileSlot& slot : slots) {
        int free = kFree;
        if (!slot.state.compare_exchange_strong(free, kFilling)) continue;
        slot.folder = folder;
        std::memcpy(slot.name, name.data(), name.size());
        slot.name[name.size()] = '\0';
        slot.state.store(kArmed);
        slot_ = &slot;
        return;
    }
}

void TemporaryFileRegistration::withdraw() {
    if (!slot_) return;
    int armed = kArmed;
    // A slot the handler has taken stays taken: the process is ending.
    if (slot_->state.compare_exchange_strong(armed, kFilling)) slot_->state.store(kFree);
    slot_ = nullptr;
}

void install_interrupt_cleanup() {
    struct sigaction action {};
    action.sa_handler = remove_temporaries_and_end;
    sigemptyset(&action.sa_mask);
    for (const int s : kInterruptions) sigaddset(&action.sa_mask, s);
    action.sa_flags = SA_RESTART;
    for (const int s : kInterruptions) {
        struct sigaction current {};
        if (::sigaction(s, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
        ::sigaction(s, &action, nullptr);
    }
}

}  // namespace lumarix
