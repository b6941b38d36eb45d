#pragma once
// Reading an image through the colour profile its file carried, into the working profile.
//
// A profile is first checked as bytes (its header, its tag table, and the sizes that its
// curves and lookup tables declare), so that Little CMS only sees profiles whose every part
// lies inside them; then Little CMS opens it, in a context of its own whose allocations are
// capped. A profile that fails any of this is ignored, with the reason, and the image is read
// in the working profile as if it carried none.
//
// A usable profile is compared with each working profile by what the same numbers mean in
// both: sample colours (every grey level, every level of each primary and secondary on
// black, and a 9 x 9 x 9 grid) are taken to Lab through each by Little CMS at float
// precision, relative colorimetric with black point compensation. When no sample differs by
// kEquivalentWithin or more, the profile is taken as that working profile, whatever its
// description says. Taken as the chosen working profile, the numbers are kept as they are, bit
// for bit; otherwise every pixel is converted into the working profile (relative
// colorimetric, black point compensation, float) and rounded back to 8 bits.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "colour/deep_image.hpp"
#include "colour/profiles.hpp"
#include "colour/rgb_image.hpp"

namespace lumarix {

// The largest profile read: more than any of the three file kinds can hold in practice (a
// JPEG holds at most 255 segments of 65,519 bytes).
inline constexpr std::size_t kMaxIccBytes = 16 * 1024 * 1024;

// A profile is the same as a working profile when no sample differs by this ΔE76 between them.
// Profiles of the same space from other makers, with their own rounding of the colorants and
// their sampled curves, differ by less than 0.06; a different curve or primaries by 1 and far
// more (ProPhoto's primaries with a pure 1.8 gamma: 1.06, in its deepest shadows; sRGB's with
// a 2.2 gamma: 6.6). Keeping the numbers of a profile taken as the working one errs by less
// than this, the difference no viewer can be seen to make.
inline constexpr double kEquivalentWithin = 0.5;

// What the numbers of an image file are, as its header says.
enum class StoredColours { rgb, grey, other };

// The colour description that an image file carried.
struct CarriedProfile {
    // The profile: the file's own, or one made for what its other chunks say (a PNG's sRGB
    // chunk, or its gAMA and cHRM).
    std::vector<std::uint8_t> icc;
    // How to name it when not by its description tag ("the PNG sRGB chunk", ...); empty for a
    // file's own ICC profile.
    std::string source;
    // Why a profile the file holds could not even be taken out of it (segments missing, a
    // chunk that does not inflate); the image is then read as if it carried none.
    std::string damage;
    StoredColours stored = StoredColours::rgb;

    bool carried() const { return !icc.empty() || !damage.empty(); }
};

// What became of the profile an input carried: a plain value for the command line and the
// application to show.
struct InputColour {
    // The profile's description (or source), as it can be shown; empty when the file carried
    // nothing, in which case the image was read in the working profile as it always is.
    std::string carried;
    // The working profile that the carried one is the same as, if any.
    std::optional<Profile> same_as;
    // The pixels were converted into the working profile (and rounded to 8 bits).
    bool converted = false;
    // Why a carried profile was not used; empty when it was (or there was none). The image is
    // then read in the working profile, as if the file carried nothing.
    std::string ignored;

    friend bool operator==(const InputColour&, const InputColour&) = default;
};

// Why the bytes cannot be taken as an ICC profile (cut short, a tag or a table past its end,
// absurd sizes); nullopt when they can be handed to Little CMS.
std::optional<std::string> icc_structure_problem(std::span<const std::uint8_t> icc);

// The image in `working`, read through `carried`; the conversion runs on up to `workers`
// threads (0: the logical processors). Throws std::bad_alloc when there is no memory for the
// converted copy.
struct ImageInProfile {
    RgbImage image;
    InputColour colour;
};
ImageInProfile into_working_profile(RgbImage image, const CarriedProfile& carried, Profile working,
                                    int workers = 0);
// The same for a deep image, converted at float precision: 16-bit samples are rounded back to
// 16 bits, float ones clipped to [0, 1].
struct DeepInProfile {
    DeepImage image;
    InputColour colour;
};
DeepInProfile into_working_profile(DeepImage image, const CarriedProfile& carried, Profile working,
                                   int workers = 0);

// A profile for a PNG's gAMA and cHRM chunks: the gamma as stored (times 100,000; the image
// gamma, so the curve is its inverse) and the white, red, green and blue chromaticities (x, y
// times 100,000). Empty when they describe no colour space (zero or absurd values).
std::vector<std::uint8_t> icc_of_gamma_and_chromaticities(std::uint32_t gamma,
                                                          const std::uint32_t (&chrm)[8]);

}  // namespace lumarix
