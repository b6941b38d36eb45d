#pragma once
// OpenCV's own messages kept off standard error: a file it cannot read becomes our one line,
// not its log lines as well.

namespace lumarix {

// Sets OpenCV's log level to silent, once for the process (safe from any thread). Called
// before the engine's OpenCV decoding; the engine prints nothing, so nothing of ours is lost.
void silence_opencv_messages();

}  // namespace lumarix
