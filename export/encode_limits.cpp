/*
 * Refuses an image size that the format cannot hold. The side limit is tested first for each
 * format, and an 8-bit BMP is then tested for its total file size. Formats without a side limit of
 * their own fall back to INT_MAX.
 */
#include "export/encode_limits.hpp"

#include <climits>
#include <string>

#include "export/image_encoding.hpp"

namespace lumarix {

namespace {

// BMP: a 54-byte header, then rows of three bytes a pixel, each padded to four bytes.
constexpr std::int64_t kBmpHeaderBytes = 54;

std::string size_text(std::int64_t width, std::int64_t height) {
    return std::to_string(width) + " x " + std::to_string(height);
}

}  // namespace

std::int64_t max_encoded_side(FileType type) {
    return format_side_limit(type).value_or(INT_MAX);
}

void check_encodable_size(FileType type, int bits, std::int64_t width, std::int64_t height) {
    const std::string name(type_name(type));
    const std::int64_t longest = max_encoded_side(type);
    if (width > longest || height > longest) {
        throw EncodeError(name + " images can be at most " + std::to_string(longest) +
                          " pixels wide and high; this one is " + size_text(width, height));
    }
    if (type == FileType::BMP && bits == 8 && width > 0) {
        const std::int64_t row_bytes = (width * 3 + 3) / 4 * 4;
        // Dividing keeps the product from overflowing. At a width of 10,000 a row is 30,000 bytes,
        // so 71,582 rows pass and 71,583 do not.
        if (height > (INT_MAX - kBmpHeaderBytes) / row_bytes) {
            throw EncodeError("BMP files must be smaller than 2 GiB; a " +
                              size_text(width, height) + " image would make a larger one");
        }
    }
}

}  // namespace lumarix
