/*
 * Sets OpenCV's log level inside a function-local static's initialiser, so later calls skip it.
 */
#include "export/opencv_messages.hpp"

#include <opencv2/core/utils/logger.hpp>

namespace lumarix {

void silence_opencv_messages() {
    static const bool silenced = [] {
        cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_SILENT);
        return true;
    }();
    (void)silenced;
}

}  // namespace lumarix
