#include "export/image_writing.hpp"

#include <cstdint>
#include <exception>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "colour/deep_image.hpp"
#include "export/bit_depth.hpp"
#include "export/encode_limits.hpp"
#include "export/image_encoding.hpp"
#include "output/safe_file_write.hpp"

namespace lumarix {

namespace {

std::string fallback_line(const std::string& reason) {
    const std::size_t at = kPngFallbackLine.find("{}");
    std::string line(kPngFallbackLine.substr(0, at));
    line += reason;
    line += kPngFallbackLine.substr(at + 2);
    return line;
}

}  // namespace

void save_img(const RgbImage& image, const std::filesystem::path& path, const FormatRecord& record,
              double quality, int workers, EmbeddedProfile profile) {
    write_file_safely(path, encode_8bit(image, record.type, quality, workers, profile));
}

namespace {

// The bytes of a save: 16 bits where asked and taken, the 8-bit encoding otherwise or where
// a 16-bit PNG cannot be made (the fallback line then goes to `console`).
std::vector<std::uint8_t> bytes_of_save(const RgbImage& image, const FormatRecord& record,
                                        bool want_16bit, double quality, std::ostream& console,
                                        int workers, const EmbeddedProfile& profile,
                                        FileProgress* progress) {
    if (!want_16bit || !record.supports_16bit) {
        return encode_8bit(image, record.type, quality, workers, profile, progress);
    }
    if (image.empty()) throw EncodeError("there is no image to encode");
    // Refused before the 16-bit attempt, so that a size no depth can take gives no fallback.
    check_encodable_size(record.type, 16, image.cols(), image.rows());
    cv::Mat deep = to_16bit(image);
    if (record.type != FileType::PNG)
        return encode_16bit(deep, record.type, workers, profile, progress);
    // Only a 16-bit PNG that cannot be made falls back; one that cannot be written would not be
    // written at 8 bits either, and its failure is the caller's to report.
    try {
        return encode_16bit(deep, record.type, workers, profile, progress);
    } catch (const WriteStopped&) {
        throw;
    } catch (const std::exception& e) {
        console << fallback_line(e.what()) << std::endl;
    }
    // What fails there is memory, in practice: the 16-bit copy is given back first.
    deep.release();
    return encode_8bit(image, record.type, quality, workers, profile, progress);
}

}  // namespace

void write_image(const RgbImage& image, const std::filesystem::path& path,
                 const FormatRecord& record, bool want_16bit, double quality, std::ostream& console,
                 int workers, EmbeddedProfile profile, const std::stop_token& stop,
                 FileProgress* progress) {
    const std::vector<std::uint8_t> bytes =
        bytes_of_save(image, record, want_16bit, quality, console, workers, profile, progress);
    // The last moment at which the file that was there stays untouched.
    if (stop.stop_requested()) throw WriteStopped();
    write_file_safely(path, bytes);
}

void write_16bit_image(const cv::Mat& rgb16, const std::filesystem::path& path,
                       const FormatRecord& record, double quality, std::ostream& console,
                       int workers, EmbeddedProfile profile, const std::stop_token& stop,
                       FileProgress* progress) {
    if (rgb16.type() != CV_16UC3) throw std::invalid_argument("a 16-bit RGB image is needed");
    if (rgb16.empty()) throw EncodeError("there is no image to encode");
    const auto at_8_bits = [&] {
        cv::Mat shared = rgb16;  // the same pixels, not a copy
        return encode_8bit(rounded_to_8bit(DeepImage::adopt(std::move(shared))), record.type,
                           quality, workers, profile, progress);
    };
    std::vector<std::uint8_t> bytes;
    if (!record.supports_16bit) {
        bytes = at_8_bits();
    } else {
        check_encodable_size(record.type, 16, rgb16.cols, rgb16.rows);
        if (record.type != FileType::PNG) {
            bytes = encode_16bit(rgb16, record.type, workers, profile, progress);
        } else {
            try {
                bytes = encode_16bit(rgb16, record.type, workers, profile, progress);
            } catch (const WriteStopped&) {
                throw;
            } catch (const std::exception& e) {
                console << fallback_line(e.what()) << std::endl;
            }
            if (bytes.empty()) bytes = at_8_bits();
        }
    }
    if (stop.stop_requested()) throw WriteStopped();
    write_file_safely(path, bytes);
}

}  // namespace lumarix
