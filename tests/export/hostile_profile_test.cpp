/*
 * Puts damaged ICC profiles into PNG, JPEG and TIFF files and checks that decode_bytes_in_profile
 * gives the same pixels as decode_image_bytes, which takes no target profile, and tells in
 * `colour.ignored` why the profile was dropped. The first test edits the profile's own bytes and
 * wraps each result in all three containers; the second mostly edits the container around it.
 * Edits inside a profile go through its tag table: entry_of finds a tag's entry, and the offset
 * stored there leads to the tag's data.
 */
#include <gtest/gtest.h>
#include <lcms2.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "colour/icc_conversion.hpp"
#include "export/formats.hpp"
#include "export/image_decoding.hpp"
#include "export/image_encoding.hpp"
#include "export/image_writing.hpp"
#include "export/tiff_directory.hpp"
#include "tests/export/profile_files.hpp"
#include "tests/support/test_support.hpp"

namespace lumarix {
namespace {

using test::Bytes;

// Overwrites four bytes in place, most significant first, as ICC profiles store their numbers. The
// caller sees to it that at + 4 stays within b.
void put_be32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}
// The first byte is widened before its shift because, promoted to int, a value of 0x80 or more
// would not fit after moving up 24 bits. The other three fit in an int.
std::uint32_t be32(const Bytes& b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) << 24 | b[at + 1] << 16 | b[at + 2] << 8 | b[at + 3];
}

// The offset in `icc` of the entry of tag `sig` in its table.
std::size_t entry_of(const Bytes& icc, const char* sig) {
    // The header takes 128 bytes and the tag count four more, so 132 is the least that lets the
    // count be read. Failures are recorded without stopping, since a function that returns a value
    // cannot use the fatal assertions.
    if (icc.size() < 132) {
        ADD_FAILURE() << "no profile";
        return 0;
    }
    // An entry is 12 bytes: signature, offset, size. The second one therefore starts at 144, its
    // offset at 148 and its size at 152.
    for (std::size_t i = 0; i < be32(icc, 128); ++i) {
        if (std::memcmp(icc.data() + 132 + 12 * i, sig, 4) == 0) return 132 + 12 * i;
    }
    ADD_FAILURE() << "no tag " << sig;
    return 132;
}

// An abstract profile whose A2B0 is a lookup table of 9 points a side: 'mft2' in version 2,
// 'mAB ' in version 4.
Bytes lut_profile(double version) {
    cmsHPROFILE h = cmsCreateProfilePlaceholder(nullptr);
    cmsSetProfileVersion(h, version);
    cmsSetDeviceClass(h, cmsSigAbstractClass);
    cmsSetColorSpace(h, cmsSigLabData);
    cmsSetPCS(h, cmsSigLabData);
    cmsPipeline* lut = cmsPipelineAlloc(nullptr, 3, 3);
    // A curves, the table, B curves: the shape that 'mAB ' takes.
    cmsPipelineInsertStage(lut, cmsAT_END, cmsStageAllocToneCurves(nullptr, 3, nullptr));
    // Nine points for each of three inputs make 729 nodes, with three outputs each. The null table
    // leaves them zero, which is enough because the tests look at the declared sizes.
    cmsPipelineInsertStage(lut, cmsAT_END, cmsStageAllocCLut16bit(nullptr, 9, 3, 3, nullptr));
    cmsPipelineInsertStage(lut, cmsAT_END, cmsStageAllocToneCurves(nullptr, 3, nullptr));
    // The profile keeps a duplicate of the pipeline, so the original still belongs to this
    // function and is freed here.
    cmsWriteTag(h, cmsSigAToB0Tag, lut);
    cmsPipelineFree(lut);
    cmsUInt32Number size = 0;
    // With a null buffer the call only reports the size needed; the second call fills the buffer.
    cmsSaveProfileToMem(h, nullptr, &size);
    Bytes bytes(size);
    cmsSaveProfileToMem(h, bytes.data(), &size);
    cmsCloseProfile(h);
    EXPECT_GT(bytes.size(), 132u) << version;
    return bytes;
}

// The profile is built by a call when its turn comes. The functions capture the test's local
// profiles by reference, so they must not outlive them.
struct Mutation {
    const char* what;
    std::function<Bytes()> profile;
    const char* reason;  // a part of the reason given
};

// Profiles damaged or made to mislead, each ignored with its reason: the image is read as if
// it carried none, in every carrier, and nothing crashes (the sanitizer builds run this too).
TEST(HostileProfiles, AreIgnoredWithTheirReasonAndTheImageReadAsStored) {
    const Bytes adobe = test::working_icc(Profile::AdobeRGB);
    const Bytes srgb = test::working_icc(Profile::sRGB);
    // Takes the bytes by value, so each edit starts from an undamaged profile and no damage
    // carries over to the next case.
    const auto changed = [](Bytes b, const std::function<void(Bytes&)>& change) {
        change(b);
        return b;
    };
    const Mutation mutations[] = {
        {"cut to 100 bytes", [&] { return Bytes(adobe.begin(), adobe.begin() + 100); },
         "cut short (100 bytes"},
        {"cut to half", [&] { return Bytes(adobe.begin(), adobe.begin() + adobe.size() / 2); },
         "its header declares"},
        {"no signature", [&] { return changed(adobe, [](Bytes& b) { b[36] = 'x'; }); },
         "not an ICC profile"},
        {"a size under a header",
         [&] { return changed(adobe, [](Bytes& b) { put_be32(b, 0, 40); }); }, "impossible size"},
        {"a tag table past the end",
         [&] { return changed(adobe, [](Bytes& b) { put_be32(b, 128, 0xfffffff0u); }); },
         "runs past its end"},
        {"a tag offset past the end",
         [&] {
             return changed(adobe, [](Bytes& b) {
                 // Four bytes into the entry is the tag's offset. Eight past the end is out of
                 // range whatever the tag's size.
                 put_be32(b, entry_of(b, "rXYZ") + 4, static_cast<std::uint32_t>(b.size()) + 8);
             });
         },
         "'rXYZ' lies past its end"},
        {"a tag size that wraps",
         [&] {
             // The size is 2^32 - 8, so offset plus size in 32 bits wraps to offset - 8: a tag at
             // 400 would seem to end at 392, inside the profile. The bounds check has to hold
             // without that wrap.
             return changed(adobe,
                            [](Bytes& b) { put_be32(b, entry_of(b, "gXYZ") + 8, 0xfffffff8u); });
         },
         "'gXYZ' lies past its end"},
        {"a curve of absurd length",
         [&] {
             return changed(srgb, [](Bytes& b) {
                 // The inner be32 follows the entry's offset to the tag's data, and the edit lands
                 // 8 bytes in, after the type signature and four reserved bytes.
                 put_be32(b, be32(b, entry_of(b, "rTRC") + 4) + 8, 0x7fffffffu);
             });
         },
         "'rTRC' declares more than it holds"},
        {"an 'mft2' grid of 255 points",
         [&] {
             return changed(lut_profile(2.1), [](Bytes& b) {
                 const std::size_t at = be32(b, entry_of(b, "A2B0") + 4);
                 EXPECT_EQ(std::memcmp(b.data() + at, "mft2", 4), 0);
                 // Byte 10 of an 'mft2' is its points per side. 9 points need 9^3 * 3 * 2 = 4374
                 // bytes of table, 255 need 99,488,250. The type is checked first, as this
                 // position has that meaning only there.
                 b[at + 10] = 255;
             });
         },
         "'A2B0' declares more than it holds"},
        {"an 'mAB ' table of 255 points a side",
         [&] {
             return changed(lut_profile(4.3), [](Bytes& b) {
                 const std::size_t at = be32(b, entry_of(b, "A2B0") + 4);
                 EXPECT_EQ(std::memcmp(b.data() + at, "mAB ", 4), 0);
                 // An 'mAB ' keeps the offset of its table at byte 24, counted from the start of
                 // the tag and not of the profile.
                 const std::size_t clut = at + be32(b, at + 24);
                 // The table opens with one grid size per input channel, so three bytes cover the
                 // three inputs.
                 for (int i = 0; i < 3; ++i) b[clut + i] = 255;
             });
         },
         "'A2B0' declares more than it holds"},
        {"60 channels",
         [&] {
             // Byte 8 of the tag's data is the number of input channels, 3 as built.
             return changed(lut_profile(2.1),
                            [](Bytes& b) { b[be32(b, entry_of(b, "A2B0") + 4) + 8] = 60; });
         },
         "absurd channel count"},
        {"a CMYK profile",
         [&] { return changed(adobe, [](Bytes& b) { std::memcpy(b.data() + 16, "CMYK", 4); }); },
         "a CMYK profile on an RGB image"},
        {"an abstract profile", [&] { return lut_profile(2.1); }, "abstract"},
        {"no tags at all", [&] { return changed(adobe, [](Bytes& b) { put_be32(b, 128, 0); }); },
         "Little CMS cannot convert from it"},
        {"a colorant of the wrong type",
         [&] {
             return changed(adobe, [](Bytes& b) {
                 // Only the type signature changes, so the X value now stands where a curve keeps
                 // its number of points.
                 std::memcpy(b.data() + be32(b, entry_of(b, "bXYZ") + 4), "curv", 4);
             });
         },
         "'bXYZ' declares more than it holds"},
    };
    const RgbImage image = test::pattern_image(24, 16);
    for (const Mutation& m : mutations) {
        const Bytes icc = m.profile();
        for (const Bytes& file : {test::png_with(image, {test::iccp(icc)}),
                                  test::jpeg_with(image, icc), test::tiff_with(image, icc)}) {
            // Many cases start from AdobeRGB while the target is sRGB, so a profile that was still
            // honoured would show up as a conversion.
            const DecodedImage read = decode_bytes_in_profile(file, Profile::sRGB);
            EXPECT_NE(read.colour.ignored.find(m.reason), std::string::npos)
                << m.what << ": " << read.colour.ignored;
            EXPECT_FALSE(read.colour.converted) << m.what;
            EXPECT_EQ(read.colour.same_as, std::nullopt) << m.what;
            // The reference is the same file decoded plainly, not `image`, because JPEG does not
            // give the original pixels back.
            EXPECT_TRUE(read.image == decode_image_bytes(file)) << m.what;
        }
    }
}

// Profiles that cannot even be taken out of their file: an iCCP chunk that does not inflate,
// inflates past the largest profile read, or names an unknown method; JPEG segments missing or
// numbered twice; a TIFF tag that runs past the end of the file.
TEST(HostileProfiles, ContainersThatDoNotHoldAWholeProfileAreIgnored) {
    const RgbImage image = test::pattern_image(20, 12);
    const Bytes adobe = test::working_icc(Profile::AdobeRGB);
    PngChunk garbage = test::iccp(adobe);
    // The first eight bytes stay as they are: the case is about the compressed data, and damage to
    // the name or method at the head of the chunk would be refused for another reason.
    for (std::size_t i = 8; i < garbage.data.size(); ++i) garbage.data[i] ^= 0x5a;
    const Bytes jpeg = encode_8bit(image, FileType::JPEG, 90);
    // Two segments of one profile, then each with the other one left out or renumbered.
    const Bytes both = with_jpeg_icc(jpeg, Bytes(kJpegIccBytesPerSegment + 10, 1));
    // Walks the segments from just after the two-byte start marker to the second APP2 (0xe2). A
    // segment's length counts its own two bytes but not the marker's, hence the extra 2 in each
    // step. Offset 0 can hold no segment, so it serves as "not found".
    const std::size_t second = [&] {
        std::size_t at = 2;
        int seen = 0;
        while (at + 4 < both.size()) {
            if (both[at + 1] == 0xe2 && ++seen == 2) return at;
            at += 2 + (both[at + 2] << 8 | both[at + 3]);
        }
        return std::size_t{0};
    }();
    ASSERT_NE(second, 0u);
    Bytes missing = both;
    // The second segment carries the last 10 bytes of the profile. Before them come the marker (2)
    // and 16 bytes of length, identifier, number and count, 28 in all. The first segment still
    // declares two.
    missing.erase(missing.begin() + static_cast<std::ptrdiff_t>(second),
                  missing.begin() + static_cast<std::ptrdiff_t>(second) + 2 + 16 + 10);
    Bytes twice = both;
    // Past the marker and length (4) and the identifier (12) is the segment's number, which goes
    // from 2 to 1.
    twice[second + 4 + 12] = 1;
    Bytes tiff = test::tiff_with(image, adobe);
    {
        const std::optional<TiffDirectory> dir = read_first_tiff_directory(tiff);
        ASSERT_TRUE(dir);
        // Confirms through the parser that the ICC tag is there before the raw bytes are searched
        // for it.
        const TiffEntry* e = dir->find(34675);
        ASSERT_NE(e, nullptr);
        // The entry's value offset is its last four bytes; the directory lies after the strips.
        for (std::size_t at = 0; at + 12 <= tiff.size(); ++at) {
            // 34675 is 0x8773, stored low byte first, followed by the field type 7 in two bytes.
            if (tiff[at] == 0x73 && tiff[at + 1] == 0x87 && tiff[at + 2] == 7 &&
                tiff[at + 3] == 0) {
                // Together with the 0x7f below, the offset becomes 0x7fffffff, far beyond the end
                // of this small file.
                tiff[at + 8] = tiff[at + 9] = tiff[at + 10] = 0xff;
                tiff[at + 11] = 0x7f;
                break;
            }
        }
    }
    struct Case {
        const char* what;
        Bytes file;
        const char* reason;
    };
    // The bomb is one byte over kMaxIccBytes once inflated, but its zeros deflate to a small
    // chunk, so the limit has to be applied to the inflated size.
    const Case cases[] = {
        {"damaged zlib", test::png_with(image, {garbage}), "does not inflate"},
        {"a zlib bomb", test::png_with(image, {test::iccp(Bytes(kMaxIccBytes + 1, 0))}),
         "absurdly large"},
        {"an unknown method", test::png_with(image, {test::iccp(adobe, "test", 1)}),
         "unknown method"},
        {"an empty name", test::png_with(image, {test::iccp(adobe, "")}), "malformed"},
        {"a segment missing", missing, "(1 found, 2 declared)"},
        {"a segment numbered twice", twice, "misnumbered"},
        {"a tag past the end", tiff, "runs past the end of the file"},
    };
    for (const Case& c : cases) {
        const DecodedImage read = decode_bytes_in_profile(c.file, Profile::AdobeRGB);
        EXPECT_NE(read.colour.ignored.find(c.reason), std::string::npos)
            << c.what << ": " << read.colour.ignored;
        EXPECT_FALSE(read.colour.converted) << c.what;
        EXPECT_TRUE(read.image == decode_image_bytes(c.file)) << c.what;
    }
}

}  // namespace
}  // namespace lumarix
