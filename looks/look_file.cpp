/*
 * Turns a look into JSON text and back, and moves that text to and from disk. Writing goes from
 * look_json to the safe write; reading checks the file's type and size, then parse_look checks the
 * fields one after another as it fills the look. The field checks end in refuse, which throws
 * InputError with the field's path. The order within parse_look matters: the version chooses the
 * histogram layout, and the pixel count must be known before the histograms are summed against it.
 */
#include "looks/look_file.hpp"

#include <sys/stat.h>
#include <cmath>
#include <fstream>
#include <iterator>
#include <optional>

#include <nlohmann/json.hpp>

#include "colour/failures.hpp"
#include "matching/match_names.hpp"
#include "output/safe_file_write.hpp"

namespace lumarix {
namespace {

using Json = nlohmann::json;

constexpr const char* kFormat = "lumarix-look";

// Marked noreturn so that callers such as member and choice can go on as if the check had passed,
// with no return after a refusal.
[[noreturn]] void refuse(const std::string& field, const std::string& why) {
    throw InputError("look file: " + field + " " + why);
}

// Returns a reference into object, so the parsed document must outlive the result. path is the
// dotted place of object itself and serves only the message, as in look.settings.strength.
const Json& member(const Json& object, const std::string& path, const char* name) {
    if (!object.is_object()) refuse(path, "is not an object");
    const auto it = object.find(name);
    if (it == object.end()) refuse(path + "." + name, "is missing");
    return *it;
}

// Both bounds are inclusive. Integers are taken as well as decimals, and the result is a double in
// either case.
double number(const Json& object, const std::string& path, const char* name, double low,
              double high) {
    const Json& v = member(object, path, name);
    if (!v.is_number()) refuse(path + "." + name, "is not a number");
    const double d = v.get<double>();
    // NaN would pass both comparisons, hence the separate isfinite test.
    if (!std::isfinite(d) || d < low || d > high) {
        refuse(path + "." + name, "is out of range (" + std::to_string(d) + ")");
    }
    return d;
}

template <class T>
T choice(const Json& object, const std::string& path, const char* name) {
    const Json& v = member(object, path, name);
    if (v.is_string()) {
        if (const std::optional<T> value = value_of_name<T>(v.get<std::string>())) return *value;
    }
    refuse(path + "." + name, "is not one of the names it takes");
}

std::array<double, 3> triple(const Json& object, const std::string& path, const char* name,
                             double low) {
    const Json& v = member(object, path, name);
    if (!v.is_array() || v.size() != 3) refuse(path + "." + name, "is not 3 numbers");
    std::array<double, 3> out{};
    for (std::size_t c = 0; c < 3; ++c) {
        if (!v[c].is_number() || !std::isfinite(v[c].get<double>()) || v[c].get<double>() < low) {
            refuse(path + "." + name + "[" + std::to_string(c) + "]", "is out of range");
        }
        out[c] = v[c].get<double>();
    }
    return out;
}

// Empty bins are left out, so each entry carries its own bin number. That number is h.first + i,
// counted from the start of the full range: with first at 100, index 5 is written as bin 105.
Json histogram_json(const ChannelHistogram& h) {
    Json counts = Json::array();
    for (std::size_t i = 0; i < h.counts.size(); ++i) {
        if (h.counts[i] != 0) {
            counts.push_back({h.first + i, h.counts[i], h.offset_sums[i], h.offset_squares[i]});
        }
    }
    return {{"low", h.low},
            {"width", h.width},
            {"bins", h.bins},
            {"offset_bits", h.offset_bits},
            {"counts", counts}};
}

// The bins version 1 wrote, all held: 1/64 wide, counts alone.
ChannelHistogram first_version_histogram(int channel) {
    // Channel 0 spans 0 to 100 (6400 / 64) and the other two span -256 to 256 (32768 / 64 = 512).
    ChannelHistogram h;
    h.low = channel == 0 ? 0.0 : -256.0;
    h.width = 1.0 / 64.0;
    h.bins = channel == 0 ? 6400 : 32768;
    h.counts.assign(h.bins, 0);
    return h;
}

// Builds an empty histogram of the layout the version calls for, demands that the file describes
// exactly that layout, then fills in the listed bins. The early look at the width only chooses
// between fine and coarse; a missing or wrong width falls through to number() below, which refuses
// it by name.
ChannelHistogram parse_histogram(const Json& j, const std::string& path, int channel,
                                 std::int64_t pixels, int version) {
    // Version 2 wrote the coarse bins; version 3 either.
    const bool fine = version > 2 && j.is_object() && j.contains("width") &&
                      j["width"].is_number() && j["width"].get<double>() == 1.0 / 1024.0;
    ChannelHistogram h =
        version == 1 ? first_version_histogram(channel)
                     : empty_histogram(channel, fine ? HistogramBins::fine : HistogramBins::coarse);
    // Exact comparison of doubles works because the bin widths are powers of two, which JSON text
    // and double both carry without loss. Version 1 files are not asked for offset_bits.
    if (number(j, path, "low", -1e9, 1e9) != h.low || number(j, path, "width", 0, 1e9) != h.width ||
        number(j, path, "bins", 0, 1e9) != static_cast<double>(h.counts.size()) ||
        (version > 1 && number(j, path, "offset_bits", 0, 64) != h.offset_bits)) {
        refuse(path, "has bins other than version " + std::to_string(version) + "'s");
    }
    const Json& counts = member(j, path, "counts");
    if (!counts.is_array()) refuse(path + ".counts", "is not a list");
    const std::size_t fields = version == 1 ? 2 : 4;
    const std::uint64_t top = (std::uint64_t{1} << h.offset_bits) - 1;
    std::uint64_t total = 0;
    for (std::size_t k = 0; k < counts.size(); ++k) {
        const Json& entry = counts[k];
        const std::string at = path + ".counts[" + std::to_string(k) + "]";
        bool whole = entry.is_array() && entry.size() == fields;
        // Only non-negative integers count as unsigned here, so -1 and 2.5 are refused before get
        // could convert them.
        for (std::size_t f = 0; whole && f < fields; ++f) whole = entry[f].is_number_unsigned();
        if (!whole) {
            refuse(at, version == 1 ? "is not a pair of a bin and a count"
                                    : "is not a bin, a count and the sums of its offsets");
        }
        const std::uint64_t bin = entry[0].get<std::uint64_t>(), n = entry[1].get<std::uint64_t>();
        if (bin >= h.counts.size()) refuse(at, "names a bin past the last");
        if (h.counts[bin] != 0) refuse(at, "names a bin again");
        // Subtracting keeps this free of overflow: total never exceeds pixels, while total + n
        // could wrap for a huge n.
        if (n > static_cast<std::uint64_t>(pixels) - total)
            refuse(at, "counts more pixels than the look");
        h.counts[bin] = n;
        total += n;
        if (version == 1) continue;
        const std::uint64_t sum = entry[2].get<std::uint64_t>();
        const std::uint64_t squares = entry[3].get<std::uint64_t>();
        // The offsets of n values lie in [0, top]: their sums are bounded so, and
        // the squares are at least what the sum's mean asks.
        const double mean = n == 0 ? 0.0 : static_cast<double>(sum) / static_cast<double>(n);
        // With 8 offset bits top is 255, so n = 4 allows a sum up to 1020 and squares up to
        // 260100. A sum of 8 has mean 2, so the squares must reach 4 * 2 * 2 = 16. The factor 1 -
        // 1e-9 leaves room for rounding in double. With n = 0 both sums must be 0.
        const double most = static_cast<double>(n) * static_cast<double>(top);
        if (static_cast<double>(sum) > most ||
            static_cast<double>(squares) > most * static_cast<double>(top) ||
            static_cast<double>(squares) < static_cast<double>(n) * mean * mean * (1.0 - 1e-9)) {
            refuse(at, "has offsets no values in the bin give");
        }
        h.offset_sums[bin] = sum;
        h.offset_squares[bin] = squares;
    }
    if (total != static_cast<std::uint64_t>(pixels))
        refuse(path + ".counts", "do not add up to the pixels");
    // Comes last because the loop above uses the file's bin numbers as plain indexes into the full
    // list of bins.
    keep_filled_bins(h);
    return h;
}

}  // namespace

Look make_look(const RgbImage& reference, const MatchParams& params, int workers) {
    Look look;
    look.params = params;
    look.params.reference_area = {};
    look.params.target_area = {};
    // The area comes from params, because the copy in look.params has just been cleared.
    look.reference = match_stats_of_rgb(reference, params.profile, params.reference_area,
                                        kEveryStatistic, workers);
    return look;
}

std::string look_json(const Look& look) {
    const MatchParams& p = look.params;
    const MatchStats& s = look.reference;
    Json histograms = Json::array();
    for (const ChannelHistogram& h : s.histograms) histograms.push_back(histogram_json(h));
    const Json j = {
        {"format", kFormat},
        {"version", kLookVersion},
        {"profile", std::string(profile_key(p.profile))},
        {"settings",
         {{"strength", p.strength},
          {"channels", std::string(name_of(p.channels))},
          {"method", std::string(name_of(p.method))},
          {"gamut", std::string(name_of(p.gamut))},
          {"grain", p.grain},
          {"structure", p.structure},
          {"edges", std::string(name_of(p.edges))}}},
        {"reference",
         {{"pixels", s.pixels},
          {"mean", s.moments.mean},
          {"deviation", s.moments.deviation},
          {"covariance", s.covariance},
          {"histograms", histograms}}},
    };
    // Numbers are written with enough digits to read back as the same double; a NaN or infinity
    // would become null, which parse_look refuses.
    return j.dump(1) + "\n";
}

Look parse_look(std::string_view text) {
    Json j;
    try {
        j = Json::parse(text.begin(), text.end());
    } catch (const Json::exception& e) {
        throw InputError(std::string("look file: not JSON (") + e.what() + ")");
    }
    const Json& format = member(j, "look", "format");
    if (!format.is_string() || format.get<std::string>() != kFormat) {
        refuse("look.format", "is not \"lumarix-look\"");
    }
    const Json& version = member(j, "look", "version");
    if (!version.is_number_integer() || version.get<long long>() < kFirstLookVersion ||
        version.get<long long>() > kLookVersion) {
        refuse("look.version", "is " + version.dump() + "; this Lumarix reads versions " +
                                   std::to_string(kFirstLookVersion) + " to " +
                                   std::to_string(kLookVersion));
    }
    // Already within the accepted versions, so the cast loses nothing.
    const int version_number = static_cast<int>(version.get<long long>());
    Look look;
    MatchParams& p = look.params;
    const Json& profile = member(j, "look", "profile");
    if (!profile.is_string()) refuse("look.profile", "is not a profile name");
    try {
        p.profile = profile_from_key(profile.get<std::string>());
    } catch (const std::invalid_argument&) {
        refuse("look.profile", "is not sRGB, AdobeRGB or ProPhoto");
    }
    const Json& settings = member(j, "look", "settings");
    p.strength = number(settings, "look.settings", "strength", 0.0, 1.0);
    p.channels = choice<MatchChannels>(settings, "look.settings", "channels");
    p.method = choice<MatchMethod>(settings, "look.settings", "method");
    p.gamut = choice<GamutHandling>(settings, "look.settings", "gamut");
    p.grain = number(settings, "look.settings", "grain", 0.0, kMaxGrainStrength);
    p.structure = number(settings, "look.settings", "structure", 0.0, kMaxStructureStrength);
    p.edges = choice<EdgeMode>(settings, "look.settings", "edges");

    const Json& ref = member(j, "look", "reference");
    MatchStats& s = look.reference;
    // The limit 9e15 lies below 2^53, so a double holds each whole number up to it exactly. The
    // histograms below must each add up to this count.
    s.pixels = static_cast<std::int64_t>(number(ref, "look.reference", "pixels", 1, 9e15));
    const std::array<double, 3> mean = triple(ref, "look.reference", "mean", -1e6);
    const std::array<double, 3> deviation = triple(ref, "look.reference", "deviation", 0.0);
    for (int c = 0; c < 3; ++c) {
        s.moments.mean[c] = static_cast<float>(mean[c]);
        s.moments.deviation[c] = static_cast<float>(deviation[c]);
        // Tested after narrowing, on the float that is kept; the negated form refuses NaN too.
        if (!(s.moments.deviation[c] >= kDeviationGuard)) {
            refuse("look.reference.deviation[" + std::to_string(c) + "]", "is below its guard");
        }
    }
    const Json& covariance = member(ref, "look.reference", "covariance");
    if (!covariance.is_array() || covariance.size() != 9) {
        refuse("look.reference.covariance", "is not 9 numbers");
    }
    for (std::size_t i = 0; i < 9; ++i) {
        if (!covariance[i].is_number() || !std::isfinite(covariance[i].get<double>())) {
            refuse("look.reference.covariance[" + std::to_string(i) + "]", "is not a number");
        }
        s.covariance[i] = covariance[i].get<double>();
    }
    // The nine numbers are a 3 by 3 matrix stored row by row: 4 * i picks the diagonal at 0, 4 and
    // 8, and 3 * i + k mirrors 3 * k + i, so i = 0, k = 2 compares entries 2 and 6.
    for (int i = 0; i < 3; ++i) {
        if (s.covariance[4 * i] < 0.0)
            refuse("look.reference.covariance", "has a negative variance");
        for (int k = 0; k < 3; ++k) {
            if (s.covariance[3 * i + k] != s.covariance[3 * k + i]) {
                refuse("look.reference.covariance", "is not symmetric");
            }
        }
    }
    s.has_covariance = true;
    const Json& histograms = member(ref, "look.reference", "histograms");
    if (!histograms.is_array() || histograms.size() != 3) {
        refuse("look.reference.histograms", "are not 3 histograms");
    }
    for (int c = 0; c < 3; ++c) {
        s.histograms[c] = parse_histogram(histograms[static_cast<std::size_t>(c)],
                                          "look.reference.histograms[" + std::to_string(c) + "]", c,
                                          s.pixels, version_number);
    }
    // look_swatch refuses a look without this flag.
    s.has_histograms = true;
    return look;
}

void write_look_file(const std::string& path, const Look& look) {
    const std::string text = look_json(look);
    write_file_safely(path, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

Look read_look_file(const std::string& path) {
    struct stat st {};
    // stat follows symbolic links, so a link to a regular file is accepted. The test comes before
    // the open, because opening a named pipe could block until a writer appears.
    if (::stat(path.c_str(), &st) != 0) throw ImageFileError(path + ": cannot be read");
    if (!S_ISREG(st.st_mode)) throw InputError(path + ": a look is read from a regular file only");
    if (static_cast<std::uintmax_t>(st.st_size) > kMaxLookBytes) {
        throw InputError(path + ": larger than a look file can be");
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) throw ImageFileError(path + ": cannot be read");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw ImageFileError(path + ": cannot be read");
    return parse_look(text);
}

}  // namespace lumarix
