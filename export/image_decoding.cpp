#include "export/image_decoding.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "export/carried_profile.hpp"
#include "export/file_kind.hpp"
#include "export/image_header.hpp"
#include "export/jpeg_decoder.hpp"
#include "export/opencv_codecs.hpp"
#include "export/opencv_messages.hpp"
#include "export/png_decoder.hpp"
#include "export/png_plain_reader.hpp"
#include "export/stb_codecs.hpp"
#include "export/tga_layout.hpp"
#include "export/tiff_alpha.hpp"
#include "export/tiff_decoder.hpp"
#include "matching/internal/huge_pages.hpp"
#include "parallel/thread_limits.hpp"

namespace lumarix {

namespace {

constexpr std::uint64_t kMiB = 1024 * 1024;

// Bytes per pixel held at once while decoding: OpenCV's B,G,R pixels and their R,G,B copy (for
// JPEG, our R,G,B pixels and libjpeg's buffers); for TGA, the decoder's pixels of up to four
// channels, their three-channel form and our copy.
constexpr std::uint64_t kOpenCvBytesPerPixel = 3 + 3;
constexpr std::uint64_t kTgaBytesPerPixel = 4 + 3 + 3;

void check_pixel_cap(const ImageSize& size, const DecodeLimits& limits) {
    if (size.width <= 0 || size.height <= 0) throw ImageDecodeError("image without pixels");
    if (size.pixels() > limits.max_pixels) {
        throw ImageDecodeError("image of " + std::to_string(size.width) + " x " +
                               std::to_string(size.height) + " pixels is over the limit of " +
                               std::to_string(limits.max_pixels) + " pixels");
    }
}

std::optional<std::uint64_t> memory_free(const DecodeLimits& limits) {
    return limits.free_memory ? limits.free_memory : free_memory_now();
}

void check_limits(const ImageSize& size, std::uint64_t bytes_per_pixel, std::size_t file_bytes,
                  const DecodeLimits& limits) {
    check_pixel_cap(size, limits);
    const std::optional<std::uint64_t> free = memory_free(limits);
    const std::uint64_t needed =
        static_cast<std::uint64_t>(size.pixels()) * bytes_per_pixel + file_bytes;
    if (free && needed > *free) {
        throw ImageDecodeError(
            "decoding this " + std::to_string(size.width) + " x " + std::to_string(size.height) +
            " image needs about " + std::to_string(needed / kMiB + 1) +
            " MiB, more memory than is free (" + std::to_string(*free / kMiB) + " MiB)");
    }
}

// Needed beside the pixel cap because a long thin image can be small: 70,000 x 10 is only 700,000
// pixels, yet as a JPEG it is over the limit of 65,500.
void check_side_limit(const ImageSize& size, FileType kind) {
    const std::int64_t longest = max_decoded_side(kind);
    if (size.width > longest || size.height > longest) {
        const std::string name(type_name(kind));
        throw ImageDecodeError("this " + std::to_string(size.width) + " x " +
                               std::to_string(size.height) + " " + name + " image is over the " +
                               name + " decoder's limit of " + std::to_string(longest) +
                               " pixels on a side");
    }
}

// OpenCV's reading in its default colour mode; an empty result when it cannot read the bytes.
cv::Mat decode_with_opencv(std::span<const std::uint8_t> bytes, std::string& failure) {
    silence_opencv_messages();
    try {
        return opencv_imdecode(bytes, cv::IMREAD_COLOR);
    } catch (const cv::Exception& e) {
        failure = e.err.empty() ? e.what() : e.err;
    } catch (const std::bad_alloc&) {
        failure = "out of memory";
    }
    return {};
}

// Our own readers, for the kinds they read; nullopt leaves the file to OpenCV. Each is tried
// only when what it holds at once fits in memory: the file, its inflated rows and the result.
std::optional<RgbImage> decode_ourselves(std::span<const std::uint8_t> bytes, FileType kind,
                                         const ImageSize& size, const DecodeLimits& limits,
                                         int workers, FileProgress* progress) {
    if (kind != FileType::PNG && kind != FileType::TIFF) return std::nullopt;
    // At most 8 bytes a pixel inflated (16-bit RGBA) or decoded from strips or tiles, and as
    // many again while inflated parts are joined, a filter
    // byte a row, 3 in the result, and a copy of a PNG's data when it comes in several chunks.
    const std::uint64_t needed = static_cast<std::uint64_t>(size.pixels()) * (8 + 8 + 3) +
                                 static_cast<std::uint64_t>(size.height) + 2 * bytes.size();
    const std::optional<std::uint64_t> free = memory_free(limits);
    if (free && needed > *free) return std::nullopt;
    return kind == FileType::PNG ? decode_png(bytes, workers, progress)
                                 : decode_tiff(bytes, workers, progress);
}

// OpenCV applies the orientation of a PNG's EXIF block; such a file is left to it.
bool may_hold_exif(std::span<const std::uint8_t> bytes) {
    constexpr std::string_view kExifChunk = "eXIf";
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return text.find(kExifChunk) != std::string_view::npos;
}

void refuse_unsupported_tiff(std::span<const std::uint8_t> bytes) {
    if (const std::optional<std::string> kind = unsupported_tiff_kind(bytes)) {
        throw ImageDecodeError("this kind of image is not supported: " + *kind);
    }
}

// What is known of a file before it is decoded, once the checks that come first have passed.
struct Checked {
    std::optional<FileType> kind;  // none for TGA
    ImageSize declared;
    bool copy_needed = false;
};

Checked checked_before_decoding(std::span<const std::uint8_t> bytes, const DecodeLimits& limits) {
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
    // A TIFF whose alpha would be multiplied into its colours is read from a corrected copy.
    const bool copy_needed = kind == FileType::TIFF && has_unassociated_alpha(bytes);
    check_limits(*declared, kind ? kOpenCvBytesPerPixel : kTgaBytesPerPixel,
                 bytes.size() * (copy_needed ? 2 : 1), limits);
    check_side_limit(*declared, kind.value_or(FileType::TGA));
    return {kind, *declared, copy_needed};
}

RgbImage decode_checked(std::span<const std::uint8_t> bytes, const DecodeLimits& limits,
                        int workers, DecodeNotes* notes, FileProgress* progress) {
    const Checked checked = checked_before_decoding(bytes, limits);
    const std::optional<FileType>& kind = checked.kind;
    const std::optional<ImageSize> declared = checked.declared;
    const bool copy_needed = checked.copy_needed;
    if (!kind) return decode_tga(bytes);
    if (*kind == FileType::JPEG) {
        const int scans = count_jpeg_scans(bytes);
        if (scans > kMaxJpegScans) {
            throw ImageDecodeError("JPEG file of " + std::to_string(scans) +
                                   " scans, more than the " + std::to_string(kMaxJpegScans) +
                                   " that an image can need");
        }
        return decode_jpeg(bytes, limits.max_pixels, 0, kJpegPixelsPerBand, progress);
    }

    if (*kind == FileType::TIFF) {
        const int pages = count_tiff_pages(bytes);
        if (pages > 1 && notes) notes->pages = pages;
        // OpenCV would give numbers of no meaning for these.
        if (tiff_samples_not_read(bytes)) refuse_unsupported_tiff(bytes);
    }
    if (std::optional<RgbImage> ours =
            decode_ourselves(bytes, *kind, *declared, limits, workers, progress)) {
        return std::move(*ours);
    }
    if (*kind == FileType::PNG && !may_hold_exif(bytes)) {
        RgbImage read = read_png_with_libpng(bytes);
        check_pixel_cap(ImageSize{read.cols(), read.rows()}, limits);
        return read;
    }

    std::vector<std::uint8_t> corrected;
    if (copy_needed) {
        corrected.assign(bytes.begin(), bytes.end());
        mark_alpha_as_associated(corrected);
        bytes = corrected;
    }
    std::string failure;
    cv::Mat bgr = decode_with_opencv(bytes, failure);
    if (bgr.empty()) {
        if (*kind == FileType::TIFF) refuse_unsupported_tiff(bytes);
        throw ImageDecodeError(failure.empty() ? "the " + std::string(type_name(*kind)) +
                                                     " image is damaged or of an unreadable kind"
                                               : "the image could not be decoded: " + failure);
    }
    if (bgr.type() != CV_8UC3) throw ImageDecodeError("decoder gave an unexpected pixel type");
    // Held to the same cap once decoded, whatever the header said.
    check_pixel_cap(ImageSize{bgr.cols, bgr.rows}, limits);
    cv::Mat rgb;
    try {
        cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
    } catch (const cv::Exception& e) {
        throw ImageDecodeError(std::string("the image could not be converted: ") + e.what());
    }
    return RgbImage::adopt(std::move(rgb));
}

// Whether the file holds samples of more than 8 bits: a PNG whose header says 16, a TIFF of
// 16-bit or 32-bit floating-point samples.
bool holds_deep_samples(std::span<const std::uint8_t> bytes, FileType kind) {
    if (kind == FileType::PNG) {
        // IHDR's bit depth, right after the signature, the chunk's length and type, and its
        // width and height.
        constexpr std::size_t kBitDepthAt = 8 + 8 + 8;
        return bytes.size() > kBitDepthAt && bytes[kBitDepthAt] == 16;
    }
    return kind == FileType::TIFF && tiff_is_deep(bytes);
}

// The file read at 16 bits by OpenCV, for the deep files our readers leave; `flat` is its
// 8-bit reading, which has checked it.
DeepImage deep_with_opencv(std::span<const std::uint8_t> bytes, const RgbImage& flat) {
    silence_opencv_messages();
    cv::Mat bgr;
    try {
        bgr = opencv_imdecode(bytes, cv::IMREAD_COLOR | cv::IMREAD_ANYDEPTH);
    } catch (const cv::Exception& e) {
        throw ImageDecodeError("the image could not be decoded: " +
                               (e.err.empty() ? std::string(e.what()) : e.err));
    }
    if (bgr.type() != CV_16UC3 || bgr.rows != flat.rows() || bgr.cols != flat.cols()) {
        throw ImageDecodeError("decoder gave an unexpected pixel type");
    }
    cv::Mat rgb;
    cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
    return DeepImage::adopt(std::move(rgb));
}

ImageSamples decode_samples_checked(std::span<const std::uint8_t> bytes, const DecodeLimits& limits,
                                    int workers, DecodeNotes* notes, FileProgress* progress) {
    const std::optional<FileType> kind =
        bytes.empty() || bytes.size() > INT32_MAX ? std::nullopt : signature_kind(bytes);
    if (!kind || !holds_deep_samples(bytes, *kind)) {
        return {decode_checked(bytes, limits, workers, notes, progress), {}};
    }
    const std::optional<ImageSize> declared = read_image_size(bytes);
    if (!declared) throw ImageDecodeError("the image size cannot be read from the file's header");
    // The deep result (6 bytes a pixel, 12 for floats) besides what the 8-bit reading holds.
    check_limits(*declared, kOpenCvBytesPerPixel + 12, bytes.size(), limits);
    check_side_limit(*declared, *kind);
    if (*kind == FileType::TIFF) {
        const int pages = count_tiff_pages(bytes);
        if (pages > 1 && notes) notes->pages = pages;
    }
    // Our readers, when what they hold at once fits: the file, the rows as stored (at most 8
    // bytes a pixel, twice while strips are joined), the result.
    const std::uint64_t needed =
        static_cast<std::uint64_t>(declared->pixels()) * (8 + 8 + 12) + 2 * bytes.size();
    const std::optional<std::uint64_t> free = memory_free(limits);
    if (!free || needed <= *free) {
        std::optional<DeepImage> ours = *kind == FileType::PNG
                                            ? decode_deep_png(bytes, workers, progress)
                                            : decode_deep_tiff(bytes, workers, progress);
        if (ours) {
            check_pixel_cap(ImageSize{ours->cols(), ours->rows()}, limits);
            return {{}, std::move(*ours)};
        }
    }
    const RgbImage flat = decode_checked(bytes, limits, workers, notes, nullptr);
    return {{}, deep_with_opencv(bytes, flat)};
}

}  // namespace

RgbImage decode_image_bytes(std::span<const std::uint8_t> bytes, const DecodeLimits& limits,
                            int workers, DecodeNotes* notes, FileProgress* progress) {
    try {
        return decode_checked(bytes, limits, workers > 0 ? workers : logical_processor_count(),
                              notes, progress);
    } catch (const std::bad_alloc&) {
        throw ImageDecodeError("not enough memory to decode the image");
    }
}

namespace {

std::vector<std::uint8_t> read_regular_file(const std::filesystem::path& path) {
    return read_image_file(path);
}

}  // namespace

std::vector<std::uint8_t> read_image_file(const std::filesystem::path& path) {
    // Only regular files are opened: opening a FIFO would wait for a writer, and a device may
    // act on being opened. The check is repeated on the open file, in case the name changed.
    const auto refuse_kind = [](const struct stat& info) {
        if (!S_ISREG(info.st_mode)) {
            throw ImageDecodeError("cannot read the file: not a regular file (it is " +
                                   std::string(file_kind_name(info.st_mode)) + ")");
        }
    };
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        throw ImageDecodeError("cannot open the file: " + std::string(std::strerror(errno)));
    }
    refuse_kind(info);
    struct File {
        int fd;
        ~File() {
            if (fd >= 0) ::close(fd);
        }
    } file{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
    if (file.fd < 0) {
        throw ImageDecodeError("cannot open the file: " + std::string(std::strerror(errno)));
    }
    if (::fstat(file.fd, &info) != 0) {
        throw ImageDecodeError("cannot read the file: " + std::string(std::strerror(errno)));
    }
    refuse_kind(info);
    if (info.st_size > INT32_MAX) throw ImageDecodeError("the file is larger than 2 GiB");
    std::vector<std::uint8_t> bytes;
    try {
        // Large pages where the kernel has them: a large file's pages are then faulted in far
        // fewer times while it is read.
        bytes.reserve(static_cast<std::size_t>(info.st_size));
        prefer_huge_pages(bytes.data(), bytes.capacity());
        bytes.resize(static_cast<std::size_t>(info.st_size));
    } catch (const std::bad_alloc&) {
        throw ImageDecodeError("not enough memory to read the file");
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(file.fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            throw ImageDecodeError("cannot read the file: " + std::string(std::strerror(errno)));
        }
        if (n == 0) break;  // the file shrank while being read
        done += static_cast<std::size_t>(n);
    }
    bytes.resize(done);
    return bytes;
}

RgbImage decode_image_file(const std::filesystem::path& path, const DecodeLimits& limits,
                           int workers, DecodeNotes* notes) {
    return decode_image_bytes(read_regular_file(path), limits, workers, notes);
}

DecodedImage decode_bytes_in_profile(std::span<const std::uint8_t> bytes, Profile working,
                                     const DecodeLimits& limits, int workers, DecodeNotes* notes,
                                     FileProgress* progress) {
    RgbImage image = decode_image_bytes(bytes, limits, workers, notes, progress);
    try {
        ImageInProfile read =
            into_working_profile(std::move(image), read_carried_profile(bytes), working, workers);
        return {std::move(read.image), std::move(read.colour)};
    } catch (const std::bad_alloc&) {
        throw ImageDecodeError("not enough memory to convert the image into the working profile");
    }
}

bool bytes_hold_deep_samples(std::span<const std::uint8_t> bytes) {
    const std::optional<FileType> kind =
        bytes.empty() || bytes.size() > INT32_MAX ? std::nullopt : signature_kind(bytes);
    return kind && holds_deep_samples(bytes, *kind);
}

ImageSamples decode_samples_bytes(std::span<const std::uint8_t> bytes, const DecodeLimits& limits,
                                  int workers, DecodeNotes* notes, FileProgress* progress) {
    try {
        return decode_samples_checked(
            bytes, limits, workers > 0 ? workers : logical_processor_count(), notes, progress);
    } catch (const std::bad_alloc&) {
        throw ImageDecodeError("not enough memory to decode the image");
    }
}

ImageSamples decode_samples_file(const std::filesystem::path& path, const DecodeLimits& limits,
                                 int workers, DecodeNotes* notes) {
    return decode_samples_bytes(read_regular_file(path), limits, workers, notes);
}

DecodedSamples decode_samples_bytes_in_profile(std::span<const std::uint8_t> bytes, Profile working,
                                               const DecodeLimits& limits, int workers,
                                               DecodeNotes* notes, FileProgress* progress) {
    ImageSamples image = decode_samples_bytes(bytes, limits, workers, notes, progress);
    try {
        const CarriedProfile carried = read_carried_profile(bytes);
        if (!image.is_deep()) {
            ImageInProfile read =
                into_working_profile(std::move(image.rgb), carried, working, workers);
            return {{std::move(read.image), {}}, std::move(read.colour)};
        }
        DeepInProfile read = into_working_profile(std::move(image.deep), carried, working, workers);
        return {{{}, std::move(read.image)}, std::move(read.colour)};
    } catch (const std::bad_alloc&) {
        throw ImageDecodeError("not enough memory to convert the image into the working profile");
    }
}

DecodedSamples decode_samples_in_profile(const std::filesystem::path& path, Profile working,
                                         const DecodeLimits& limits, int workers,
                                         DecodeNotes* notes, FileProgress* progress) {
    return decode_samples_bytes_in_profile(read_regular_file(path), working, limits, workers, notes,
                                           progress);
}

std::optional<DecodedImage> decode_png_in_order_in_profile(std::vector<std::uint8_t>& file,
                                                           Profile working,
                                                           const DecodeLimits& limits, int workers,
                                                           const RowsFinal& rows_final) {
    const Checked checked = checked_before_decoding(file, limits);
    if (checked.kind != FileType::PNG) return std::nullopt;
    // What the reader holds at once: the file and the image, which its filtered data shares.
    const std::uint64_t needed = static_cast<std::uint64_t>(checked.declared.pixels()) * 3 +
                                 static_cast<std::uint64_t>(checked.declared.height) + file.size();
    const std::optional<std::uint64_t> free = memory_free(limits);
    if (free && needed > *free) return std::nullopt;
    try {
        // Only samples that the working profile takes as they are: the profile's verdict, found
        // on a pixel, holds for the image.
        ImageInProfile probe = into_working_profile(RgbImage::adopt(cv::Mat(1, 1, CV_8UC3)),
                                                    read_carried_profile(file), working, 1);
        if (probe.colour.converted) return std::nullopt;
        std::optional<RgbImage> image = decode_png_rgb8_in_order(
            file, workers > 0 ? workers : logical_processor_count(), rows_final);
        if (!image) return std::nullopt;
        check_pixel_cap(ImageSize{image->cols(), image->rows()}, limits);
        return DecodedImage{std::move(*image), std::move(probe.colour)};
    } catch (const std::bad_alloc&) {
        return std::nullopt;  // left to the usual reading, which says so
    }
}

DecodedImage decode_in_profile(const std::filesystem::path& path, Profile working,
                               const DecodeLimits& limits, int workers, DecodeNotes* notes,
                               FileProgress* progress) {
    return decode_bytes_in_profile(read_regular_file(path), working, limits, workers, notes,
                                   progress);
}

}  // namespace lumarix
