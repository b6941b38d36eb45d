#include "export/image_writing.hpp"

#include <cstdint>
#include <exception>
#include <ostream>
#include <string>
#include <vector>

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

void write_image(const RgbImage& image, const std::filesystem::path& path,
                 const FormatRecord& record, bool want_16bit, double quality, std::ostream& console,
                 int workers, EmbeddedProfile profile) {
    if (!want_16bit || !record.supports_16bit) {
        save_img(image, path, record, quality, workers, profile);
        return;
    }
    if (image.empty()) throw EncodeError("there is no image to encode");
    // Refused before the 16-bit attempt, so that a size no depth can take gives no fallback.
    check_encodable_size(record.type, 16, image.cols(), image.rows());
    cv::Mat deep = to_16bit(image);
    if (record.type != FileType::PNG) {
        write_file_safely(path, encode_16bit(deep, record.type, workers, profile));
        return;
    }
    // Only a 16-bit PNG that cannot be made falls back; one that cannot be written would not be
    // written at 8 bits either, and its failure is the caller's to report.
    std::vector<std::uint8_t> bytes;
    bool encoded = false;
    try {
        bytes = encode_16bit(deep, record.type, workers, profile);
        encoded = true;
    } catch (const std::exception& e) {
        console << fallback_line(e.what()) << std::endl;
    }
    if (!encoded) {
        // What fails there is memory, in practice: the 16-bit copy is given back first.
        deep.release();
        save_img(image, path, record, quality, workers, profile);
        return;
    }
    write_file_safely(path, bytes);
}

}  // namespace lumarix
