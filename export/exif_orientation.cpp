/*
 * Finds the orientation in a TIFF structure and turns a pixel matrix to match. The first directory
 * is walked entry by entry through a bounds-checked reader, which throws a private type as soon as
 * a read would leave the segment; the walk catches it and returns what it had found by then.
 * Values of other known tags are read only for that check, since a bad one must end the walk
 * before a later orientation entry is reached. The number returned is what the second function
 * takes.
 */
#include "export/exif_orientation.hpp"

#include <opencv2/core.hpp>

namespace lumarix {

namespace {

// Tags whose values OpenCV's reader looks up as it goes: reading one that points outside the
// segment ends the reading of the directory there.
enum Tag : std::uint16_t {
    kImageDescription = 0x010e,
    kMake = 0x010f,
    kModel = 0x0110,
    kOrientation = 0x0112,
    kXResolution = 0x011a,
    kYResolution = 0x011b,
    kResolutionUnit = 0x0128,
    kSoftware = 0x0131,
    kDateTime = 0x0132,
    kWhitePoint = 0x013e,
    kPrimaryChromaticities = 0x013f,
    kYCbCrCoefficients = 0x0211,
    kYCbCrPositioning = 0x0213,
    kReferenceBlackWhite = 0x0214,
    kCopyright = 0x8298,
};

constexpr std::uint32_t kEntryBytes = 12;

// Thrown by the reader and caught in exif_orientation, so it never reaches a caller.
struct OutOfSegment {};

class TiffReader {
  public:
    // Any first two bytes other than II mean big-endian. The size test comes first so that an
    // empty span is not indexed.
    explicit TiffReader(std::span<const std::uint8_t> b)
        : b_(b), little_(b.size() > 1 && b[0] == b[1] && b[0] == 'I') {}

    std::uint32_t u16(std::size_t at) const {
        if (at + 1 >= b_.size()) throw OutOfSegment{};
        return little_ ? b_[at] | b_[at + 1] << 8 : b_[at] << 8 | b_[at + 1];
    }
    std::uint32_t u32(std::size_t at) const {
        if (at + 3 >= b_.size()) throw OutOfSegment{};
        const std::uint32_t first = u16(at), second = u16(at + 2);
        // Bytes 08 00 00 00 in little-endian order give first = 8 and second = 0, hence 8;
        // big-endian 00 00 00 08 gives 0 and 8, again 8.
        return little_ ? first | second << 16 : first << 16 | second;
    }
    // A text value: up to four bytes are held in the entry itself, longer ones at an offset.
    void text(std::size_t entry) const {
        const std::uint64_t size = u32(entry + 4);
        const std::uint64_t at = size > 4 ? u32(entry + 8) : 8;
        // The sum is taken in 64 bits, so a huge length cannot wrap past the check. A text of 20
        // bytes at offset 100 needs a segment of at least 120.
        if (at > b_.size() || at + size > b_.size()) throw OutOfSegment{};
    }
    // `count` unsigned fractions at the offset that the entry holds.
    void fractions(std::size_t entry, int count) const {
        std::uint32_t at = u32(entry + 8);
        for (int i = 0; i < count; ++i, at += 8) {
            // The results are dropped: the calls matter only because they throw.
            u32(at);
            u32(std::size_t{at} + 4);
        }
    }

  private:
    std::span<const std::uint8_t> b_;
    bool little_;
};

}  // namespace

int exif_orientation(std::span<const std::uint8_t> tiff) {
    const TiffReader r(tiff);
    int orientation = 0;
    try {
        if (r.u16(2) != 42) return 0;
        std::uint32_t at = r.u32(4);
        const std::uint32_t entries = r.u16(at);
        at += 2;
        // The offsets wrap at 32 bits as OpenCV's do; a field's place within an entry does not.
        for (std::uint32_t i = 0; i < entries; ++i, at += kEntryBytes) {
            // With the directory at 8, its count fills bytes 8 and 9 and the entries start at 10,
            // 22, 34. Within each, the tag is at 0, the count at 4 and the value or its offset at
            // 8.
            const std::size_t entry = at;
            switch (r.u16(entry)) {
                case kImageDescription:
                case kMake:
                case kModel:
                case kSoftware:
                case kDateTime:
                case kCopyright:
                    r.text(entry);
                    break;
                case kOrientation: {
                    const int value = static_cast<int>(r.u16(entry + 8));
                    // A stored 0 counts as not found, so a later entry can still replace it.
                    if (orientation == 0) orientation = value;
                    break;
                }
                case kResolutionUnit:
                case kYCbCrPositioning:
                    r.u16(entry + 8);
                    break;
                case kXResolution:
                case kYResolution:
                    r.fractions(entry, 1);
                    break;
                case kWhitePoint:
                    r.fractions(entry, 2);
                    break;
                case kYCbCrCoefficients:
                    r.fractions(entry, 3);
                    break;
                case kPrimaryChromaticities:
                case kReferenceBlackWhite:
                    r.fractions(entry, 6);
                    break;
                default:
                    break;
            }
        }
    } catch (const OutOfSegment&) {
    }
    return orientation;
}

void apply_exif_orientation(cv::Mat& pixels, int orientation) {
    switch (orientation) {
        case 2:
            cv::flip(pixels, pixels, 1);
            break;
        case 3:
            cv::flip(pixels, pixels, -1);
            break;
        case 4:
            cv::flip(pixels, pixels, 0);
            break;
        case 5:
            cv::transpose(pixels, pixels);
            break;
        case 6:
            // Transposing first and then mirroring left to right makes a clockwise quarter turn;
            // the reverse order would turn the other way. Orientations 5 to 8 swap width and
            // height.
            cv::transpose(pixels, pixels);
            cv::flip(pixels, pixels, 1);
            break;
        case 7:
            cv::transpose(pixels, pixels);
            cv::flip(pixels, pixels, -1);
            break;
        case 8:
            cv::transpose(pixels, pixels);
            cv::flip(pixels, pixels, 0);
            break;
        default:
            break;
    }
}

}  // namespace lumarix
