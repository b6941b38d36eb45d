#include "export/image_decoding.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "export/image_header.hpp"
#include "export/stb_codecs.hpp"
#include "export/tga_layout.hpp"

namespace lumarix {

namespace {

constexpr std::uint64_t kMiB = 1024 * 1024;

// Decoding holds the file, the decoded BGR pixels and their R,G,B copy at once.
std::uint64_t decoding_memory(const ImageSize& size, std::size_t file_bytes) {
    return static_cast<std::uint64_t>(size.pixels()) * 3 * 2 + file_bytes;
}

void check_limits(const ImageSize& size, std::size_t file_bytes, const DecodeLimits& limits) {
    if (size.width <= 0 || size.height <= 0) throw ImageDecodeError("image without pixels");
    if (size.pixels() > limits.max_pixels) {
        throw ImageDecodeError("image of " + std::to_string(size.width) + " x " +
                               std::to_string(size.height) + " pixels is over the limit of " +
                               std::to_string(limits.max_pixels) + " pixels");
    }
    const std::optional<std::uint64_t> free =
        limits.free_memory ? limits.free_memory : free_memory_now();
    const std::uint64_t needed = decoding_memory(size, file_bytes);
    if (free && needed > *free) {
        throw ImageDecodeError(
            "decoding this " + std::to_string(size.width) + " x " + std::to_string(size.height) +
            " image needs about " + std::to_string(needed / kMiB + 1) +
            " MiB, more memory than is free (" + std::to_string(*free / kMiB) + " MiB)");
    }
}

// OpenCV's reading in its default colour mode; an empty result when it cannot read the bytes.
cv::Mat decode_with_opencv(std::span<const std::uint8_t> bytes, std::string& failure) {
    try {
        const cv::Mat buffer(1, static_cast<int>(bytes.size()), CV_8UC1,
                             const_cast<std::uint8_t*>(bytes.data()));
        return cv::imdecode(buffer, cv::IMREAD_COLOR);
    } catch (const cv::Exception& e) {
        failure = e.err.empty() ? e.what() : e.err;
    } catch (const std::bad_alloc&) {
        failure = "out of memory";
    }
    return {};
}

}  // namespace

RgbImage decode_image_bytes(std::span<const std::uint8_t> bytes, const DecodeLimits& limits) {
    if (bytes.empty()) throw ImageDecodeError("empty file");
    if (bytes.size() > static_cast<std::size_t>(INT32_MAX)) {
        throw ImageDecodeError("file too large to decode");
    }
    // OpenCV reads far more kinds than the five offered, through optional decoders that are
    // not all safe on damaged input (some abort the process). Only the offered kinds reach it.
    const std::optional<FileType> kind = signature_kind(bytes);
    if (!kind && !looks_like_tga(bytes)) {
        throw ImageDecodeError("not a PNG, JPEG, TIFF, TGA or BMP image");
    }
    const std::optional<ImageSize> declared = read_image_size(bytes);
    if (!declared) throw ImageDecodeError("the image size cannot be read from the file's header");
    check_limits(*declared, bytes.size(), limits);
    if (!kind) return decode_tga(bytes);
    if (*kind == FileType::JPEG) {
        const int scans = count_jpeg_scans(bytes);
        if (scans > kMaxJpegScans) {
            throw ImageDecodeError("JPEG file of " + std::to_string(scans) +
                                   " scans, more than the " + std::to_string(kMaxJpegScans) +
                                   " that an image can need");
        }
    }

    std::string failure;
    cv::Mat bgr = decode_with_opencv(bytes, failure);
    if (bgr.empty()) {
        throw ImageDecodeError(failure.empty() ? "the " + std::string(type_name(*kind)) +
                                                     " image is damaged or of an unreadable kind"
                                               : "the image could not be decoded: " + failure);
    }
    if (bgr.type() != CV_8UC3) throw ImageDecodeError("decoder gave an unexpected pixel type");
    // Held to the same limits once decoded, whatever the header said.
    check_limits(ImageSize{bgr.cols, bgr.rows}, 0, limits);
    cv::Mat rgb;
    try {
        cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
    } catch (const cv::Exception& e) {
        throw ImageDecodeError(std::string("the image could not be converted: ") + e.what());
    }
    return RgbImage::adopt(std::move(rgb));
}

RgbImage decode_image_file(const std::filesystem::path& path, const DecodeLimits& limits) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw ImageDecodeError("cannot open the file: " + std::string(std::strerror(errno)));
    std::vector<std::uint8_t> bytes;
    struct stat info {};
    std::string error;
    if (::fstat(fd, &info) != 0) {
        error = std::strerror(errno);
    } else if (!S_ISREG(info.st_mode)) {
        error = "not a regular file";
    } else if (info.st_size > INT32_MAX) {
        error = "the file is larger than 2 GiB";
    } else {
        bytes.resize(static_cast<std::size_t>(info.st_size));
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                error = std::strerror(errno);
                break;
            }
            if (n == 0) break;  // the file shrank while being read
            done += static_cast<std::size_t>(n);
        }
        bytes.resize(done);
    }
    ::close(fd);
    if (!error.empty()) throw ImageDecodeError("cannot read the file: " + error);
    return decode_image_bytes(bytes, limits);
}

}  // namespace lumarix
