/*
 * Turns the argument list into a MatchOptions or throws UsageError with the reason.
 * parse_match_options walks the arguments from left to right, using the small parsers for values,
 * and checks combinations after the walk, because options may come in any order. A setting made
 * through the set helper goes into the params at once and is also kept as a function in
 * settings_given, so it can be applied again over the settings of a look. Help and version
 * requests skip the combination checks.
 */
#include "cli/match_options.hpp"

#include "matching/strength_text.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <functional>

#include "export/image_encoding.hpp"
#include "matching/match_names.hpp"

namespace lumarix::cli {
namespace {

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// strtod stops at the first character it cannot use, so the end pointer must reach the end of the
// text: "12px" is refused. Empty text needs its own test, since there the two pointers agree.
// isfinite turns away "inf", "nan" and overflows such as "1e999".
double parse_finite(const std::string& option, const std::string& text) {
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(v)) {
        throw UsageError(option + " needs a finite number, not '" + text + "'");
    }
    return v;
}

// A grain or structure strength: from 0 to the top of the application's slider.
double parse_strength(const std::string& option, const std::string& text, double max) {
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // The range test is written as a negated "inside" so that NaN, which fails each comparison, is
    // refused. Infinity fails the upper bound.
    if (text.empty() || end != text.c_str() + text.size() || !(v >= 0.0 && v <= max)) {
        throw UsageError(option + " takes a strength from 0 to " + shortest_decimal(max) +
                         ", the range of the application's slider, not '" + text + "'");
    }
    return v;
}

// from_chars skips no blanks and takes no plus sign, so " 8" and "+8" are refused. "8x" fails
// because the pointer stops short of the end, and a number too big for int sets ec. Both bounds
// are inclusive.
int parse_int(const std::string& option, const std::string& text, int min, int max) {
    int v = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || ptr != text.data() + text.size() || v < min || v > max) {
        throw UsageError(option + " needs a whole number from " + std::to_string(min) + " to " +
                         std::to_string(max) + ", not '" + text + "'");
    }
    return v;
}

// T appears in no parameter, so callers name it. The accepted spellings and the list in the
// message are both looked up by that type.
template <class T>
T parse_choice(const std::string& option, const std::string& text) {
    if (const std::optional<T> value = value_of_spelling<T>(text)) return *value;
    throw UsageError(option + " takes " + name_list<T>() + ", not '" + text + "'");
}

// X,Y,W,H in pixels, with a width and height of at least 1.
PixelRect parse_region(const std::string& option, const std::string& text) {
    // For "10,20,300,200" the first pass reads 10, stops at the comma and moves p to the 2 of 20;
    // the fourth reads 200 and must stop at the end. "1,2,3" fails on its third number, which has
    // no comma after it, and "1,2,3,4,5" on its fourth, which has one.
    int v[4] = {};
    const char* p = text.data();
    const char* end = text.data() + text.size();
    for (int k = 0; k < 4; ++k) {
        const auto [next, ec] = std::from_chars(p, end, v[k]);
        const bool last = k == 3;
        // Each number ends at a comma, the last at the end of the text.
        const bool ends_right = last ? next == end : next != end && *next == ',';
        // ends_right is worked out before this test, and it checks next != end before reading the
        // character there, so nothing past the text is read.
        if (ec != std::errc() || !ends_right) {
            throw UsageError(option + " takes X,Y,WIDTH,HEIGHT in whole pixels, not '" + text +
                             "'");
        }
        p = last ? next : next + 1;
    }
    // from_chars accepts a minus sign, so negative values get this far. The image's size is not
    // known here, so a rectangle reaching past its edges is not refused at this point.
    if (v[0] < 0 || v[1] < 0 || v[2] < 1 || v[3] < 1) {
        throw UsageError(option + " needs X and Y of 0 or more and a size of at least 1x1, not '" +
                         text + "'");
    }
    return {v[0], v[1], v[2], v[3]};
}

// A profile key in any letter case.
Profile parse_profile(const std::string& text) {
    // Both sides are lowered for the comparison, but the key passed on is the table's own spelling
    // and not what the user typed.
    for (const ProfileMatrix& p : M_RGB2XYZ) {
        if (lower(text) == lower(std::string(p.key))) return profile_from_key(p.key);
    }
    throw UsageError("unknown profile '" + text + "': use sRGB, AdobeRGB or ProPhoto");
}

// all_of is true for an empty range, hence the separate test. A sign or a decimal point is no
// digit, so "-5" and "1.5" give false.
bool all_digits(const std::string& s) {
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
}

}  // namespace

// The first literal is wrapped in std::string so that the + operators have a string to work on.
// The strength limits and the defaults for strengths, preview size and quality come from
// constants. The quality range 10..100 is written out, so it has to be edited together with
// kMinJpegQuality and kMaxJpegQuality.
std::string match_usage() {
    return std::string(
               "usage: lumarix-match --reference REF --output OUT [options] TARGET...\n"
               "  -r, --reference FILE   reference image (this or --look is required)\n"
               "      --look FILE        a look saved with --save-look in place of the\n"
               "                         reference: its statistics, profile and settings; the\n"
               "                         settings given here override its own\n"
               "      --save-look FILE   save the reference's look (its statistics for every\n"
               "                         method, the profile and the settings); with no\n"
               "                         targets, nothing else is done\n"
               "      --pooled           take the target statistics over all the targets\n"
               "                         together, so every file gets the same transform\n") +
           "  -o, --output PATH      output file (- is standard output); with several\n"
           "                         targets an existing folder, one file per target\n"
           "                         named after it. Links are followed; a device, FIFO,\n"
           "                         socket or /dev/stdout is written into, a regular\n"
           "                         file replaced whole; never a file the run reads\n"
           "  -p, --profile NAME     sRGB, AdobeRGB or ProPhoto, any letter case; default sRGB\n"
           "  -g, --grain X          grain strength, 0 to " +
           shortest_decimal(kMaxGrainStrength) + ", default " +
           shortest_decimal(kDefaultGrainStrength) +
           "\n"
           "  -s, --structure X      structure strength, 0 to " +
           shortest_decimal(kMaxStructureStrength) + ", default " +
           shortest_decimal(kDefaultStructureStrength) +
           "\n"
           "      --preview[=SIZE]   the preview pipeline at SIZE pixels on the longer side\n"
           "                         (default " +
           std::to_string(kInteractivePreviewSize) +
           ") instead of full resolution; a number\n"
           "                         right after --preview is taken as SIZE, so write\n"
           "                         --preview=SIZE, or -- before a target named only\n"
           "                         by digits\n"
           "  -j, --workers N        worker count, default the logical processors\n"
           "  -f, --format NAME      png, jpeg (jpg), tiff (tif), tga or bmp; default from\n"
           "                         OUT's extension, else png\n"
           "      --bits 8|16        bit depth (16 for png and tiff only), default 8\n"
           "  -q, --quality N        JPEG quality 10..100, default " +
           std::to_string(kDefaultJpegQuality) +
           "\n"
           "      --strength PERCENT how far each channel moves from the target's own\n"
           "                         values to the matched ones, 0 to 100; default 100\n"
           "      --channels WHICH   all, lightness (a and b kept) or colour (L kept);\n"
           "                         default all\n"
           "      --method NAME      mean-deviation (each channel to the reference's mean\n"
           "                         and deviation), histogram (each channel's\n"
           "                         distribution) or linear (the Lab covariances);\n"
           "                         default mean-deviation\n"
           "      --gamut clip|fit   colours the profile cannot hold clipped, or the\n"
           "                         transfer fitted so the clipped result keeps the\n"
           "                         aimed statistics; default clip\n"
           "      --reference-region X,Y,W,H, --target-region X,Y,W,H\n"
           "                         statistics from that rectangle of the image (in its\n"
           "                         pixels); the whole target is matched all the same\n"
           "      --reference-mask FILE, --target-mask FILE\n"
           "                         statistics from the pixels where a grey image of the\n"
           "                         same size is at least half\n"
           "      --tileable         the target is one tile of a seamless texture: the\n"
           "                         structure blurs see round its edges (the row above\n"
           "                         the top is the bottom row), so the result tiles too\n"
           "      --timings          stage times on standard error\n"
           "  -h, --help             this text\n"
           "      --version          the version\n";
}

// When an option with a value is repeated, the last one wins, also when settings_given is replayed
// in order. Targets add up instead, in the order given.
MatchOptions parse_match_options(const std::vector<std::string>& args) {
    MatchOptions o;
    // These flags tell an option that was left out from one given an empty value, which gets a
    // different message below.
    bool reference_given = false, output_given = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // A copy, since the name is cut at the '=' below. args[i] keeps the full text for messages
        // and for targets.
        std::string arg = args[i];
        std::string inline_value;
        bool has_inline = false;
        // --NAME=VALUE; "--=x" names no option.
        if (arg.rfind("--", 0) == 0 && arg.find('=') != std::string::npos && arg.find('=') > 2) {
            // The first '=' splits, so "--output=a=b" gives the value "a=b". The value has to be
            // taken before arg is shortened.
            inline_value = arg.substr(arg.find('=') + 1);
            arg = arg.substr(0, arg.find('='));
            // Kept apart from the value itself: "--output=" then means an empty value and does not
            // swallow the next argument.
            has_inline = true;
        }
        // Moves i on when the value is a separate argument, so it must be called just once per
        // option. The next argument is taken even if it begins with a dash: "-g -1" reaches
        // parse_strength and is refused there as out of range.
        const auto value = [&]() -> std::string {
            if (has_inline) return inline_value;
            if (i + 1 >= args.size()) throw UsageError(arg + " needs a value");
            return args[++i];
        };
        // A setting given here: applied now, and kept to apply over a look's.
        const auto set = [&](std::function<void(MatchParams&)> change) {
            // The call comes before the move, which leaves the function in an unspecified state.
            change(o.params);
            o.settings_given.push_back(std::move(change));
        };
        // For switches: "--pooled=yes" is an error and is not quietly read as "--pooled".
        const auto no_value = [&] {
            if (has_inline) throw UsageError(arg + " takes no value ('" + args[i] + "')");
        };
        if (arg == "-h" || arg == "--help") {
            no_value();
            o.help = true;
        } else if (arg == "--version") {
            no_value();
            o.version = true;
        } else if (arg == "-r" || arg == "--reference") {
            o.reference = value();
            reference_given = true;
        } else if (arg == "--look") {
            o.look = value();
            if (o.look.empty()) throw UsageError(arg + " needs a file name, not ''");
        } else if (arg == "--save-look") {
            o.save_look = value();
            if (o.save_look.empty()) throw UsageError(arg + " needs a file name, not ''");
        } else if (arg == "--save-lut") {
            o.save_lut = value();
            if (o.save_lut.empty()) throw UsageError(arg + " needs a file name, not ''");
        } else if (arg == "--lut-size") {
            o.lut_size = parse_int(arg, value(), 2, 65);
        } else if (arg == "--shard") {
            const std::string v = value();
            const std::size_t slash = v.find('/');
            if (slash == std::string::npos) {
                throw UsageError("--shard takes I/N, share I of N, not '" + v + "'");
            }
            // N is read first because it is the upper bound for I. "3/8" gives 8 and then checks 3
            // against 1 to 8, while "9/8" is refused. With two slashes, "1/2/3" fails because
            // "2/3" is no whole number.
            o.shards = parse_int(arg + " N", v.substr(slash + 1), 1, 1 << 20);
            o.shard = parse_int(arg + " I", v.substr(0, slash), 1, o.shards);
        } else if (arg == "--skip-existing") {
            no_value();
            o.skip_existing = true;
        } else if (arg == "--report") {
            o.report = value();
            if (o.report.empty()) throw UsageError(arg + " needs a file name, not ''");
        } else if (arg == "--pooled") {
            no_value();
            o.pooled = true;
        } else if (arg == "-o" || arg == "--output") {
            o.output = value();
            output_given = true;
        } else if (arg == "-p" || arg == "--profile") {
            const Profile v = parse_profile(value());
            // The params hold a profile whether or not one was named, so the later check against
            // --look needs this flag.
            o.profile_given = true;
            set([v](MatchParams& q) { q.profile = v; });
        } else if (arg == "-g" || arg == "--grain") {
            const double v = parse_strength(arg, value(), kMaxGrainStrength);
            set([v](MatchParams& q) { q.grain = v; });
        } else if (arg == "-s" || arg == "--structure") {
            const double v = parse_strength(arg, value(), kMaxStructureStrength);
            set([v](MatchParams& q) { q.structure = v; });
        } else if (arg == "--preview") {
            // The size is optional, so value() cannot be used: it would insist on a next argument.
            // "--preview 512 a.png" takes 512 as the size, whereas "--preview a.png" uses the
            // default and leaves a.png as a target.
            if (has_inline) {
                o.preview_size = parse_int(arg, inline_value, 1, 1 << 20);
            } else if (i + 1 < args.size() && all_digits(args[i + 1])) {
                o.preview_size = parse_int(arg, args[++i], 1, 1 << 20);
            } else {
                o.preview_size = kInteractivePreviewSize;
            }
        } else if (arg == "--strength") {
            // The option is a percentage but the params hold a fraction: 35 is stored as 0.35.
            // parse_finite has already turned away NaN, which would slip through the two
            // comparisons below.
            const double percent = parse_finite(arg, value());
            if (percent < 0.0 || percent > 100.0) {
                throw UsageError("--strength takes a percentage from 0 to 100, not '" + args[i] +
                                 "'");
            }
            set([percent](MatchParams& q) { q.strength = percent / 100.0; });
        } else if (arg == "--channels") {
            const MatchChannels v = parse_choice<MatchChannels>(arg, value());
            set([v](MatchParams& q) { q.channels = v; });
        } else if (arg == "--method") {
            const MatchMethod v = parse_choice<MatchMethod>(arg, value());
            set([v](MatchParams& q) { q.method = v; });
        } else if (arg == "--gamut") {
            const GamutHandling v = parse_choice<GamutHandling>(arg, value());
            set([v](MatchParams& q) { q.gamut = v; });
        } else if (arg == "--reference-region") {
            // The regions go straight into the params and not through set, so they are not part of
            // settings_given.
            o.params.reference_area.region = parse_region(arg, value());
        } else if (arg == "--target-region") {
            o.params.target_area.region = parse_region(arg, value());
        } else if (arg == "--reference-mask") {
            o.reference_mask = value();
            if (o.reference_mask.empty()) throw UsageError(arg + " needs a file name, not ''");
        } else if (arg == "--target-mask") {
            o.target_mask = value();
            if (o.target_mask.empty()) throw UsageError(arg + " needs a file name, not ''");
        } else if (arg == "-j" || arg == "--workers") {
            o.workers = parse_int(arg, value(), 1, 4096);
        } else if (arg == "-f" || arg == "--format") {
            // Only the letter case is settled here; an unknown format name is not refused by this
            // function.
            o.format = lower(value());
        } else if (arg == "--bits") {
            const std::string v = value();
            // The text itself is compared, so "08" or "+16" is refused although its value would
            // fit.
            if (v != "8" && v != "16") throw UsageError("--bits takes 8 or 16, not '" + v + "'");
            o.bits = v == "8" ? 8 : 16;
        } else if (arg == "-q" || arg == "--quality") {
            o.quality = parse_int(arg, value(), kMinJpegQuality, kMaxJpegQuality);
        } else if (arg == "--tileable") {
            no_value();
            set([](MatchParams& q) { q.edges = EdgeMode::wrapped; });
        } else if (arg == "--timings") {
            no_value();
            o.timings = true;
        } else if (arg == "--") {
            // What follows "--" is a target whatever it looks like, which allows names that begin
            // with a dash. The + 1 steps over the "--" itself, and the break keeps the loop from
            // parsing these names again.
            o.targets.insert(o.targets.end(), args.begin() + static_cast<long>(i) + 1, args.end());
            break;
        } else if (arg.size() > 1 && arg[0] == '-') {
            // Short options take their value as a separate argument, so "-g0.5" and "-o=x" end up
            // here. A lone "-" passes the length test and becomes a target, so that the more
            // telling message below refuses it.
            throw UsageError("unknown option " + arg);
        } else {
            o.targets.push_back(args[i]);
        }
    }
    // Leaves before the checks, so --help works without a reference or an output. An argument that
    // cannot be parsed has still thrown by now, even one that follows --help.
    if (o.help || o.version) return o;
    // Images and looks are read from files only: "-" is no name for standard input here. Nor
    // do looks, LUTs and reports go to standard output, which may hold the image.
    const auto refuse_dash = [](const std::string& path, const std::string& what) {
        // Only the exact text "-" is refused, so options that were not given pass as empty
        // strings. The output is not put through this check, because "-" is a valid name there.
        if (path == "-") {
            throw UsageError(what + " ('-'): give its file's name (./- for a file named -)");
        }
    };
    const std::string from_stdin = " cannot be read from standard input";
    refuse_dash(o.reference, "the reference" + from_stdin);
    refuse_dash(o.look, "a look" + from_stdin);
    refuse_dash(o.reference_mask, "the reference mask" + from_stdin);
    refuse_dash(o.target_mask, "the target mask" + from_stdin);
    for (const std::string& target : o.targets) refuse_dash(target, "a target" + from_stdin);
    const std::string to_stdout = " cannot write to standard output";
    refuse_dash(o.save_look, "--save-look" + to_stdout);
    refuse_dash(o.save_lut, "--save-lut" + to_stdout);
    refuse_dash(o.report, "--report" + to_stdout);
    // True when both or neither were given, as exactly one of the two must be. An empty --look was
    // refused while parsing, so a look that is not empty means the option was used.
    if (reference_given == !o.look.empty()) {
        throw UsageError(reference_given ? "--reference and --look cannot both be given"
                                         : "--reference (or --look) is required");
    }
    // profile_given records that the option was used, not its value, so naming the default profile
    // beside a look is refused too. Settings such as grain or method remain allowed, as they
    // override the look's own.
    if (!o.look.empty() &&
        (o.profile_given || !o.reference_mask.empty() || o.params.reference_area.region)) {
        throw UsageError(
            "a look holds its profile and its reference's statistics: "
            "--profile and the reference's region or mask go with --reference");
    }
    if (!o.look.empty() && !o.save_look.empty()) {
        throw UsageError("--save-look saves the look of a --reference");
    }
    if ((o.pooled || !o.look.empty()) && o.preview_size) {
        throw UsageError("--preview runs with --reference alone, not with --look or --pooled");
    }
    // Without pooling, each target has statistics of its own and so may need a transform of its
    // own, which one file cannot hold. With --pooled the targets share one.
    if (!o.save_lut.empty() && o.targets.size() > 1 && !o.pooled) {
        throw UsageError("--save-lut holds one transform: give one target, or --pooled");
    }
    if (!o.save_lut.empty() && o.preview_size) {
        throw UsageError("--save-lut is made from the full-resolution statistics, not --preview");
    }
    // A look may be saved without matching anything.
    if (!o.save_look.empty() && !output_given && o.targets.empty()) return o;
    // Past the return for saving a look alone, the run has to match something, so both an output
    // and a target are required. The conflicts above are tested earlier so that they also apply to
    // a run that just saves a look.
    if (!output_given) throw UsageError("--output is required");
    if (o.targets.empty()) throw UsageError("no target image given");
    if (reference_given && o.reference.empty()) {
        throw UsageError("--reference needs a file name, not ''");
    }
    if (o.output.empty()) throw UsageError("--output needs a file or folder name, not ''");
    // An empty argument is neither an option nor refused in the loop; it lands among the targets
    // and is caught here.
    for (const std::string& target : o.targets) {
        if (target.empty()) throw UsageError("a target needs a file name, not ''");
    }
    return o;
}

}  // namespace lumarix::cli
