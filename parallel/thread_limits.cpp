/*
 * Limits the thread pools of the numerical libraries and OpenCV, and counts the processors for the
 * program's own threads.
 */
#include "parallel/thread_limits.hpp"

#include <cstdlib>
#include <string>
#include <thread>

#include <opencv2/core/utility.hpp>

namespace lumarix {

void set_thread_limit_variables() {
    for (std::string_view name : kThreadLimitVariables) {
        ::setenv(std::string(name).c_str(), "1", 1);
    }
}

void keep_opencv_on_the_calling_thread() {
    cv::setNumThreads(0);
}

int logical_processor_count() {
    const unsigned n = std::thread::hardware_concurrency();
    // hardware_concurrency returns 0 when the count cannot be found.
    return n == 0 ? 1 : static_cast<int>(n);
}

}  // namespace lumarix
