#pragma once
// Hands a callback from any thread to the interface thread's event loop.
// Callbacks posted from one thread run in the order they were posted.

#include <functional>

namespace lumarix {

// Safe from any thread while the application object exists; the callback runs
// on the thread of the application object, the interface thread.
void post_to_ui_thread(std::function<void()> callback);

}  // namespace lumarix
