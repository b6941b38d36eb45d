#include "export/opencv_codecs.hpp"

#include <dlfcn.h>

#include <string>

#include "export/decode_error.hpp"

namespace lumarix {

namespace {

// cv::imdecode(cv::InputArray, int), by its name in the library's symbol table.
using Imdecode = cv::Mat (*)(const cv::_InputArray&, int);
constexpr const char* kImdecodeSymbol = "_ZN2cv8imdecodeERKNS_11_InputArrayEi";

struct Readers {
    Imdecode imdecode = nullptr;
    std::string failure;  // why the library could not be loaded
};

// Loaded once for the process and never unloaded, as a linked library would be.
const Readers& readers() {
    static const Readers loaded = [] {
        Readers r;
        void* library = dlopen(LUMARIX_OPENCV_IMGCODECS, RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) {
            const char* why = dlerror();
            r.failure = why ? why : "it cannot be loaded";
            return r;
        }
        r.imdecode = reinterpret_cast<Imdecode>(dlsym(library, kImdecodeSymbol));
        if (r.imdecode == nullptr) r.failure = "it has no cv::imdecode";
        return r;
    }();
    return loaded;
}

}  // namespace

cv::Mat opencv_imdecode(std::span<const std::uint8_t> bytes, int flags) {
    const Readers& r = readers();
    if (r.imdecode == nullptr) {
        throw ImageDecodeError("OpenCV's image readers (" + std::string(LUMARIX_OPENCV_IMGCODECS) +
                               ") are needed for this file: " + r.failure);
    }
    const cv::Mat buffer(1, static_cast<int>(bytes.size()), CV_8UC1,
                         const_cast<std::uint8_t*>(bytes.data()));
    return r.imdecode(buffer, flags);
}

}  // namespace lumarix
