/*
 * Brings an image whose file carried an ICC profile into one of the three working profiles, or
 * returns its samples unchanged with the reason the profile was ignored. The profile's bytes pass
 * a structural check before Little CMS opens them; then its class, colour space and connection
 * space are checked, and a fixed set of sample colours, converted to Lab, tells whether it matches
 * a working profile. A transform is built and run over the rows in parallel unless the match is
 * the requested profile itself. Each conversion has its own Context, which must outlive the
 * profile and transform handles made in it. Another entry point builds a profile from a gamma and
 * chromaticities.
 */
#include "colour/icc_conversion.hpp"

#include <lcms2.h>
#include <lcms2_plugin.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>

#include <opencv2/core.hpp>

#include "colour/icc_profiles.hpp"
#include "parallel/parallel_rows.hpp"
#include "parallel/thread_limits.hpp"

namespace lumarix {

namespace {

using Bytes = std::span<const std::uint8_t>;

// Reads a big-endian number, the byte order of ICC files: 00 00 02 0C gives 524. Nothing checks
// the bounds, so the caller must know that at + 4 bytes exist.
std::uint32_t be32(Bytes b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) << 24 | static_cast<std::uint32_t>(b[at + 1]) << 16 |
           static_cast<std::uint32_t>(b[at + 2]) << 8 | b[at + 3];
}
std::uint32_t be16(Bytes b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) << 8 | b[at + 1];
}

// A tag's signature as its four characters, unprintable ones as '?'.
std::string four_cc(std::uint32_t sig) {
    std::string s;
    for (int shift = 24; shift >= 0; shift -= 8) {
        // Where char is signed, bytes from 0x80 up turn negative and fail the lower test; where it
        // is unsigned they fail the upper one. Both ways they become '?'.
        const char c = static_cast<char>((sig >> shift) & 0xff);
        s += c >= 0x20 && c < 0x7f ? c : '?';
    }
    return s;
}

// grid^inputs * outputs * bytes, or nullopt once it passes `limit`.
std::optional<std::uint64_t> table_bytes(Bytes grid, std::uint64_t outputs, std::uint64_t bytes,
                                         std::uint64_t limit) {
    // Three inputs of 33 grid points with 3 outputs of 2 bytes go 6, 198, 6534, 215622.
    std::uint64_t n = outputs * bytes;
    for (const std::uint8_t g : grid) {
        n *= g;
        // Testing after each factor keeps n at or below the limit before the next multiplication
        // by at most 255. The limits passed here are tag sizes, far too small for the 64-bit
        // product to wrap.
        if (n > limit) return std::nullopt;
    }
    return n;
}

// The sizes that the curve and lookup-table types declare, against the tag that holds them.
std::optional<std::string> tag_problem(Bytes tag, const std::string& name) {
    // Returns the problem as a phrase for the user, or nullopt when the declared sizes fit or the
    // type is not one checked here.
    if (tag.size() < 8) return std::nullopt;  // Little CMS reads no further than the tag
    const std::uint32_t type = be32(tag, 0);
    const std::uint64_t size = tag.size();
    const auto past_end = [&] { return "its tag '" + name + "' declares more than it holds"; };
    const auto channels_ok = [](unsigned in, unsigned out) {
        return in >= 1 && in <= 15 && out >= 1 && out <= 15;
    };
    switch (type) {
        case 0x63757276: {  // 'curv'
            if (size < 12) return past_end();
            // Twelve bytes come before the 2-byte entries, so 256 entries need 524 bytes. The
            // count is widened to 64 bits first, as doubling a large 32-bit count would wrap and
            // pass the test.
            if (12 + 2 * static_cast<std::uint64_t>(be32(tag, 8)) > size) return past_end();
            return std::nullopt;
        }
        case 0x6d667431:    // 'mft1'
        case 0x6d667432: {  // 'mft2'
            const bool wide = type == 0x6d667432;
            if (size < (wide ? 52u : 48u)) return past_end();
            const unsigned in = tag[8], out = tag[9];
            if (!channels_ok(in, out)) return "its tag '" + name + "' has an absurd channel count";
            // Only the 16-bit form stores its curve lengths, in the four bytes that make its
            // header 52 bytes instead of 48. The 8-bit form has 256 entries per curve.
            const std::uint64_t entries_in = wide ? be16(tag, 48) : 256;
            const std::uint64_t entries_out = wide ? be16(tag, 50) : 256;
            // These types give one grid size for all inputs, while table_bytes wants one per
            // input. The byte is repeated 15 times, the most that channels_ok admits, and the
            // first `in` copies are used.
            const std::uint8_t grid[15] = {tag[10], tag[10], tag[10], tag[10], tag[10],
                                           tag[10], tag[10], tag[10], tag[10], tag[10],
                                           tag[10], tag[10], tag[10], tag[10], tag[10]};
            const std::uint64_t unit = wide ? 2 : 1;
            const auto clut = table_bytes(Bytes(grid, in), out, unit, size);
            if (!clut) return past_end();
            // An 8-bit table with 3 inputs, 3 outputs and 9 grid points needs 48 + 256 * 3 + 256 *
            // 3 + 2187 = 3771 bytes.
            const std::uint64_t need =
                (wide ? 52 : 48) + unit * (entries_in * in + entries_out * out) + *clut;
            if (need > size) return past_end();
            return std::nullopt;
        }
        case 0x6d414220:    // 'mAB '
        case 0x6d424120: {  // 'mBA '
            if (size < 32) return past_end();
            const unsigned in = tag[8], out = tag[9];
            if (!channels_ok(in, out)) return "its tag '" + name + "' has an absurd channel count";
            // Offsets of the five parts, counted from the start of the tag. This only shows that
            // each part starts within the tag; the colour table's extent is worked out below.
            for (const std::size_t field : {12, 16, 20, 24, 28}) {
                if (be32(tag, field) > size) return past_end();
            }
            const std::uint64_t clut_at = be32(tag, 24);
            // An offset of 0 means that the tag has no colour table, so there is no table size to
            // check.
            if (clut_at == 0) return std::nullopt;
            // The table's own header is 20 bytes: 16 grid sizes, the precision and padding. It
            // must fit before the precision at byte 16 is read.
            if (clut_at + 20 > size) return past_end();
            const std::uint8_t precision = tag[clut_at + 16];
            if (precision != 1 && precision != 2) {
                return "its tag '" + name + "' has a table of an unknown precision";
            }
            // Here each input has its own grid size, so the first `in` bytes of the table's header
            // are the grid. table_bytes is tested for nullopt before its value joins the sum.
            const auto clut = table_bytes(tag.subspan(clut_at, in), out, precision, size);
            if (!clut || clut_at + 20 + *clut > size) return past_end();
            return std::nullopt;
        }
        default:
            return std::nullopt;
    }
}

// Each allocation Little CMS makes for a profile read from a file is capped, so that no size a
// profile declares can take the memory of the process.
constexpr cmsUInt32Number kMaxAllocation = 64 * 1024 * 1024;

void* capped_malloc(cmsContext, cmsUInt32Number size) {
    return size > kMaxAllocation ? nullptr : std::malloc(size);
}
void capped_free(cmsContext, void* p) {
    std::free(p);
}
// A refusal leaves the old block allocated, as a failed std::realloc does, so it still belongs to
// the caller.
void* capped_realloc(cmsContext, void* p, cmsUInt32Number size) {
    return size > kMaxAllocation ? nullptr : std::realloc(p, size);
}

// The last three handlers are optional. Left null, they fall back to Little CMS's defaults, which
// allocate through capped_malloc, so the cap holds for them as well.
cmsPluginMemHandler memory_plugin = {{cmsPluginMagicNumber, 2000, cmsPluginMemHandlerSig, nullptr},
                                     capped_malloc,
                                     capped_free,
                                     capped_realloc,
                                     nullptr,
                                     nullptr,
                                     nullptr};

// A Little CMS context of its own: capped allocations, and its messages kept for the reason.
class Context {
  public:
    Context() : ctx_(cmsCreateContext(&memory_plugin, &message_)) {
        if (!ctx_) throw std::bad_alloc();
        cmsSetLogErrorHandlerTHR(ctx_, keep_message);
    }
    ~Context() { cmsDeleteContext(ctx_); }
    // A copy would delete the same context twice, and the context's user data would still point at
    // the first object's message_.
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;
    cmsContext get() const { return ctx_; }
    // Adds the kept message in brackets to the fallback, or gives the fallback alone when Little
    // CMS reported nothing.
    std::string said(const std::string& fallback) const {
        return message_.empty() ? fallback : fallback + " (" + message_ + ")";
    }

  private:
    static void keep_message(cmsContext ctx, cmsUInt32Number, const char* text) {
        auto* message = static_cast<std::string*>(cmsGetContextUserData(ctx));
        // Keeps the first message with text; later ones do not replace it.
        if (message->empty() && text) *message = text;
    }
    // Must stay declared before ctx_. Members are built in this order and destroyed in reverse, so
    // the string exists before its address is given to cmsCreateContext and outlives the context
    // that points to it.
    std::string message_;
    cmsContext ctx_;
};

// unique_ptr does not call its deleter on null, so a failed open or transform can be wrapped
// directly and then tested.
struct ProfileClose {
    void operator()(void* h) const { cmsCloseProfile(h); }
};
struct TransformDelete {
    void operator()(void* t) const { cmsDeleteTransform(t); }
};
using ProfileHandle = std::unique_ptr<void, ProfileClose>;
using TransformHandle = std::unique_ptr<void, TransformDelete>;

ProfileHandle open_profile(const Context& ctx, Bytes icc) {
    return ProfileHandle(
        cmsOpenProfileFromMemTHR(ctx.get(), icc.data(), static_cast<cmsUInt32Number>(icc.size())));
}

// The description as it can be shown: printable characters, at most 100.
std::string description_of(cmsHPROFILE h) {
    // Zeroed so that the text reads as empty if Little CMS writes nothing; the result is then "an
    // unnamed profile".
    char text[256] = {};
    cmsGetProfileInfoASCII(h, cmsInfoDescription, "en", "US", text, sizeof text);
    std::string out;
    for (const char* c = text; *c && out.size() < 100; ++c) {
        out += *c >= 0x20 && *c < 0x7f ? *c : '?';
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out.empty() ? "an unnamed profile" : "\"" + out + "\"";
}

// The sample colours of the comparison, as floats in [0, 1]: grey levels for a grey profile,
// R,G,B triples otherwise.
std::vector<float> samples(bool grey) {
    std::vector<float> s;
    for (int v = 0; v < 256; ++v) {
        const float x = static_cast<float>(v / 255.0);
        if (grey) {
            s.push_back(x);
            continue;
        }
        // Bits 0, 1 and 2 of the mask switch on R, G and B, which gives the primaries, their pairs
        // and the grey of each level. The grey is mask 7, at index 7 v + 6. describes_the_same
        // relies on this order.
        for (int mask = 1; mask <= 7; ++mask) {
            for (int c = 0; c < 3; ++c) s.push_back(mask & (1 << c) ? x : 0.0f);
        }
    }
    if (!grey) {
        // Adds 729 mixed colours in steps of 1/8, making 1792 + 729 = 2521 triples. They come
        // after the levels, so the index of each grey stays as it is.
        for (int r = 0; r < 9; ++r) {
            for (int g = 0; g < 9; ++g) {
                for (int b = 0; b < 9; ++b) {
                    for (const int v : {r, g, b}) s.push_back(static_cast<float>(v / 8.0));
                }
            }
        }
    }
    return s;
}

// The Lab (D50, relative colorimetric with black point compensation) of every sample.
std::vector<float> sample_labs(const Context& ctx, cmsHPROFILE from, bool grey) {
    // Each failure here returns an empty vector, which callers take as "cannot convert"; the
    // reason stays in ctx.
    const ProfileHandle lab(cmsCreateLab4ProfileTHR(ctx.get(), nullptr));
    if (!lab) return {};
    const TransformHandle t(cmsCreateTransformTHR(
        ctx.get(), from, grey ? TYPE_GRAY_FLT : TYPE_RGB_FLT, lab.get(), TYPE_Lab_FLT,
        INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_BLACKPOINTCOMPENSATION | cmsFLAGS_NOCACHE));
    if (!t) return {};
    const std::vector<float> in = samples(grey);
    const std::size_t count = grey ? in.size() : in.size() / 3;
    std::vector<float> out(count * 3);
    cmsDoTransform(t.get(), in.data(), out.data(), static_cast<cmsUInt32Number>(count));
    return out;
}

// The Lab of every R,G,B sample in each working profile, made once.
const std::vector<float>& working_labs(Profile p) {
    // Built on first use, and the language makes concurrent first callers wait for it. The Context
    // ends with the lambda and only the numbers remain. A working profile that fails to open
    // leaves its entry empty, so nothing is found equal to it.
    static const std::array<std::vector<float>, 3> labs = [] {
        const Context ctx;
        std::array<std::vector<float>, 3> all;
        for (int i = 0; i < 3; ++i) {
            const ProfileHandle w = open_profile(ctx, working_profile_icc(static_cast<Profile>(i)));
            if (w) all[static_cast<std::size_t>(i)] = sample_labs(ctx, w.get(), false);
        }
        return all;
    }();
    return labs[static_cast<std::size_t>(p)];
}

// Whether every sample is within kEquivalentWithin of the same numbers in `working`. A grey
// level v is compared with the working profile's (v, v, v), the seventh triple of level v.
bool describes_the_same(const std::vector<float>& labs, bool grey, Profile working) {
    const std::vector<float>& theirs = working_labs(working);
    const std::size_t count = labs.size() / 3;
    // An RGB set must match the stored set in length. A grey one has 256 entries, whose highest
    // partner is 255 * 7 + 6 = 1791. The caller must rule out empty labs first, since a grey set
    // with no entries would skip the loop and count as equal.
    if (theirs.empty() || count > theirs.size() / 3 || (!grey && count != theirs.size() / 3)) {
        return false;
    }
    for (std::size_t i = 0; i < count; ++i) {
        // Grey level 2 is compared with triple 20, the working profile's (2, 2, 2) out of 255.
        const std::size_t j = grey ? i * 7 + 6 : i;
        const auto dl = static_cast<double>(labs[3 * i] - theirs[3 * j]);
        const auto da = static_cast<double>(labs[3 * i + 1] - theirs[3 * j + 1]);
        const auto db = static_cast<double>(labs[3 * i + 2] - theirs[3 * j + 2]);
        // The Euclidean distance in Lab. Written as a negated "less than" so that a NaN distance
        // counts as different.
        if (!(std::sqrt(dl * dl + da * da + db * db) < kEquivalentWithin)) return false;
    }
    return true;
}

// The working profile is closed on return, which Little CMS allows once the transform exists. The
// transform is shared by the row threads, and cmsFLAGS_NOCACHE keeps it from holding a last-pixel
// cache.
TransformHandle transform_into(const Context& ctx, cmsHPROFILE from, bool grey, Profile to) {
    const std::span<const std::uint8_t> icc = working_profile_icc(to);
    const ProfileHandle working = open_profile(ctx, icc);
    if (!working) return nullptr;
    return TransformHandle(cmsCreateTransformTHR(
        ctx.get(), from, grey ? TYPE_GRAY_FLT : TYPE_RGB_FLT, working.get(), TYPE_RGB_FLT,
        INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_BLACKPOINTCOMPENSATION | cmsFLAGS_NOCACHE));
}

// Output samples clipped to [0, 1], NaN to 0.
float clipped(float v) {
    return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
}

// The rows of an image `w` pixels wide through `t`, on up to `workers` threads (0: the logical
// processors): read(y, at) gives the sample at `at` of row y as a float in [0, 1] (a grey
// transform reads the first of each pixel's three), write(y, i, v) takes output sample i.
template <class Read, class Write>
void transform_rows(int rows, int w, cmsHTRANSFORM t, bool grey, int workers, const Read& read,
                    const Write& write) {
    // The row buffers are made inside the callback, so concurrent calls share the transform but
    // not their working memory. Within a call they are reused from row to row.
    parallel_rows(rows, workers > 0 ? workers : logical_processor_count(), [&](int begin, int end) {
        std::vector<float> in(static_cast<std::size_t>(w) * (grey ? 1 : 3));
        std::vector<float> converted(static_cast<std::size_t>(w) * 3);
        for (int y = begin; y < end; ++y) {
            // For a grey transform, pixel 2 reads sample 6, the first of its three; for RGB the
            // samples are taken in sequence.
            for (std::size_t i = 0; i < in.size(); ++i) in[i] = read(y, grey ? 3 * i : i);
            // The count is in pixels, not samples. The output has three floats per pixel even when
            // the input has one.
            cmsDoTransform(t, in.data(), converted.data(), static_cast<cmsUInt32Number>(w));
            for (std::size_t i = 0; i < converted.size(); ++i) write(y, i, clipped(converted[i]));
        }
    });
}

RgbImage convert(const RgbImage& image, cmsHTRANSFORM t, bool grey, int workers) {
    cv::Mat out(image.rows(), image.cols(), CV_8UC3);
    transform_rows(
        image.rows(), image.cols(), t, grey, workers,
        [&](int y, std::size_t at) { return static_cast<float>(image.row(y)[at] / 255.0); },
        [&](int y, std::size_t i, float v) {
            // transform_rows has already clipped v, so the rounded value lies in 0 to 255 and the
            // cast cannot wrap; 0.5 gives 128.
            out.ptr<std::uint8_t>(y)[i] = static_cast<std::uint8_t>(std::lround(v * 255.0f));
        });
    return RgbImage::adopt(std::move(out));
}

// A deep image through the transform: float samples in and out, 16-bit ones rounded back to
// 16 bits, float ones clipped to [0, 1].
DeepImage convert(const DeepImage& image, cmsHTRANSFORM t, bool grey, int workers) {
    // Taking the input's type keeps a float image float and a 16-bit image 16-bit.
    cv::Mat out(image.rows(), image.cols(), image.mat().type());
    if (image.is_float()) {
        transform_rows(
            image.rows(), image.cols(), t, grey, workers,
            [&](int y, std::size_t at) { return image.row_float(y)[at]; },
            [&](int y, std::size_t i, float v) { out.ptr<float>(y)[i] = v; });
    } else {
        transform_rows(
            image.rows(), image.cols(), t, grey, workers,
            [&](int y, std::size_t at) { return static_cast<float>(image.row16(y)[at] / 65535.0); },
            [&](int y, std::size_t i, float v) {
                out.ptr<std::uint16_t>(y)[i] =
                    static_cast<std::uint16_t>(std::lround(v * 65535.0f));
            });
    }
    return DeepImage::adopt(std::move(out));
}

// The header's signatures are read as plain numbers: a profile may hold any value there, which
// an enumeration of Little CMS does not.
std::uint32_t header_field(cmsHPROFILE h, cmsColorSpaceSignature (*get)(cmsHPROFILE)) {
    return static_cast<std::uint32_t>(get(h));
}

// The article is part of the name because through_carried puts it straight into a sentence such as
// "it is a CMYK profile on an RGB image".
const char* space_name(std::uint32_t space) {
    switch (space) {
        case cmsSigRgbData:
            return "an RGB";
        case cmsSigGrayData:
            return "a grey";
        case cmsSigCmykData:
            return "a CMYK";
        case cmsSigLabData:
            return "a Lab";
        default:
            return "a non-RGB";
    }
}

const char* stored_name(StoredColours stored) {
    switch (stored) {
        case StoredColours::rgb:
            return "an RGB";
        case StoredColours::grey:
            return "a grey";
        case StoredColours::other:
            return "a CMYK or other non-RGB";
    }
    return "an RGB";
}

}  // namespace

// Returns why the bytes cannot be used, or nullopt. The checks run from the header inwards, and
// each makes the reads after it valid: 132 bytes cover the 128-byte header and the tag count.
std::optional<std::string> icc_structure_problem(Bytes icc) {
    if (icc.size() < 132) {
        return "it is cut short (" + std::to_string(icc.size()) +
               " bytes, less than a profile's header)";
    }
    if (be32(icc, 36) != 0x61637370) return std::string("it is not an ICC profile");
    const std::uint64_t declared = be32(icc, 0);
    // Bytes after the declared size are allowed and left out of everything below; through_carried
    // cuts the profile at the same place before opening it.
    if (declared > icc.size()) {
        return "it is cut short (its header declares " + std::to_string(declared) +
               " bytes, the file holds " + std::to_string(icc.size()) + ")";
    }
    if (declared < 132) return std::string("its header declares an impossible size");
    if (declared > kMaxIccBytes) return std::string("it is absurdly large");
    const Bytes profile = icc.first(declared);
    const std::uint64_t tags = be32(profile, 128);
    // Each table entry takes 12 bytes, so a profile of 3144 bytes has room for (3144 - 132) / 12 =
    // 251. The subtraction relies on the test above that declared is at least 132.
    if (tags > (declared - 132) / 12) {
        return "its table of " + std::to_string(tags) + " tags runs past its end";
    }
    for (std::uint64_t i = 0; i < tags; ++i) {
        const std::size_t entry = 132 + 12 * i;
        const std::string name = four_cc(be32(profile, entry));
        const std::uint64_t at = be32(profile, entry + 4), size = be32(profile, entry + 8);
        // The order matters: declared - at is unsigned and would wrap if `at` were past the end.
        if (at > declared || size > declared - at) {
            return "its tag '" + name + "' lies past its end";
        }
        if (auto problem = tag_problem(profile.subspan(at, size), name)) return problem;
    }
    return std::nullopt;
}

namespace {

// Shared by the 8-bit and deep images. Each check that fails returns through `ignore` with the
// image as it came; the image is replaced only after a transform has been built.
template <class Result, class Image>
Result through_carried(Image image, const CarriedProfile& carried, Profile working, int workers) {
    Result result{std::move(image), {}};
    InputColour& colour = result.colour;
    if (!carried.carried()) return result;
    // Clears same_as because the last failure can come after a match was recorded. It moves
    // `result` out, so its value must be returned at once.
    const auto ignore = [&](std::string why) -> Result {
        colour.ignored = std::move(why);
        colour.same_as.reset();
        return std::move(result);
    };
    colour.carried = carried.source.empty() ? "an ICC profile" : carried.source;
    if (!carried.damage.empty()) return ignore(carried.damage);
    const Bytes icc(carried.icc);
    if (auto problem = icc_structure_problem(icc)) return ignore(*problem);
    // Declared before the profile and transform handles so that it is destroyed after them.
    const Context ctx;
    // Relies on icc_structure_problem having shown that the declared size is no more than the
    // bytes held.
    const ProfileHandle profile = open_profile(ctx, icc.first(be32(icc, 0)));
    if (!profile) return ignore(ctx.said("Little CMS cannot read it"));
    if (carried.source.empty()) colour.carried = description_of(profile.get());

    const auto kind = static_cast<std::uint32_t>(cmsGetDeviceClass(profile.get()));
    if (kind != cmsSigInputClass && kind != cmsSigDisplayClass && kind != cmsSigOutputClass &&
        kind != cmsSigColorSpaceClass) {
        return ignore("it is a link, abstract or named-colour profile, not one of an image");
    }
    const std::uint32_t space = header_field(profile.get(), cmsGetColorSpace);
    const bool grey = space == cmsSigGrayData;
    // The profile must fit the colours as the file stored them. A grey profile on an image stored
    // as RGB is ignored, though a grey image also has three samples per pixel here.
    const bool fits = (space == cmsSigRgbData && carried.stored == StoredColours::rgb) ||
                      (grey && carried.stored == StoredColours::grey);
    if (!fits) {
        return ignore(std::string("it is ") + space_name(space) + " profile on " +
                      stored_name(carried.stored) + " image");
    }
    const std::uint32_t pcs = header_field(profile.get(), cmsGetPCS);
    if (pcs != cmsSigXYZData && pcs != cmsSigLabData) {
        return ignore("it connects to no known colour space");
    }

    const std::vector<float> labs = sample_labs(ctx, profile.get(), grey);
    if (labs.empty()) return ignore(ctx.said("Little CMS cannot convert from it"));
    // The first match wins, so the order decides if a profile lies within the tolerance of more
    // than one.
    for (const Profile p : {Profile::sRGB, Profile::AdobeRGB, Profile::ProPhoto}) {
        if (describes_the_same(labs, grey, p)) {
            colour.same_as = p;
            break;
        }
    }
    // An empty same_as equals no profile and goes on to the conversion. So does a match with
    // another working profile: Adobe RGB found while sRGB is wanted is recorded in same_as and
    // still converted.
    if (colour.same_as == working) return result;
    const TransformHandle into_working = transform_into(ctx, profile.get(), grey, working);
    if (!into_working) return ignore(ctx.said("Little CMS cannot convert from it"));
    result.image = convert(result.image, into_working.get(), grey, workers);
    colour.converted = true;
    return result;
}

}  // namespace

ImageInProfile into_working_profile(RgbImage image, const CarriedProfile& carried, Profile working,
                                    int workers) {
    return through_carried<ImageInProfile>(std::move(image), carried, working, workers);
}

DeepInProfile into_working_profile(DeepImage image, const CarriedProfile& carried, Profile working,
                                   int workers) {
    return through_carried<DeepInProfile>(std::move(image), carried, working, workers);
}

// The numbers are in units of 1/100000, and the pairs in chrm are white, red, green and blue. Any
// value out of range or failure in Little CMS gives an empty vector.
std::vector<std::uint8_t> icc_of_gamma_and_chromaticities(std::uint32_t gamma,
                                                          const std::uint32_t (&chrm)[8]) {
    // A gamma of 45455 gives an exponent of about 2.2. The division is in floating point, so 0 is
    // caught by the next line, whose range admits gammas from 20000 to 500000.
    const double exponent = 100000.0 / gamma;
    if (gamma == 0 || !(exponent >= 0.2 && exponent <= 5.0)) return {};
    cmsCIExyY xy[4];
    for (int i = 0; i < 4; ++i) {
        const double x = chrm[2 * i] / 100000.0, y = chrm[2 * i + 1] / 100000.0;
        // The positive y is needed because xyY to XYZ divides by it, and x + y up to 1 keeps z
        // from being negative. NaN cannot arise from these integers.
        if (!(x > 0 && y > 0 && x + y <= 1.0)) return {};
        xy[i] = {x, y, 1.0};
    }
    const Context ctx;
    const double params[1] = {exponent};
    // Type 1 is the plain power curve, with the exponent as its one parameter.
    cmsToneCurve* curve = cmsBuildParametricToneCurve(ctx.get(), 1, params);
    if (!curve) return {};
    cmsToneCurve* curves[3] = {curve, curve, curve};
    const cmsCIExyYTRIPLE primaries = {xy[1], xy[2], xy[3]};
    const ProfileHandle h(cmsCreateRGBProfileTHR(ctx.get(), &xy[0], &primaries, curves));
    // Freed once, as the three entries are the same curve, and before the test of h so that a
    // failure does not leak it. The profile keeps its own copy.
    cmsFreeToneCurve(curve);
    if (!h) return {};
    cmsUInt32Number size = 0;
    // The first call, without a buffer, only reports the size; the second fills the bytes.
    if (!cmsSaveProfileToMem(h.get(), nullptr, &size) || size == 0) return {};
    std::vector<std::uint8_t> bytes(size);
    if (!cmsSaveProfileToMem(h.get(), bytes.data(), &size)) return {};
    return bytes;
}

}  // namespace lumarix
