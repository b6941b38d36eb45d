// How close the matching methods land to the reference, and how fast they are,
// beside the peers that bench/method_measures.py runs on the same pixels:
//
//   method-measures prepare PAIRS.tsv OUT_DIR
//       decodes each pair of PAIRS.tsv (tools/fetch-texture-pairs.sh writes it)
//       and writes into OUT_DIR/NAME/ what the peers read: both images' Lab
//       planes under sRGB as the engine converts them (target_lab.npy,
//       reference_lab.npy, H x W x 3 float32), their decoded RGB
//       (target_rgb.npy, reference_rgb.npy, H x W x 3 bytes) and the same
//       pixels as PNG (target.png, reference.png).
//   method-measures score PAIRS.tsv OUT_DIR [SEED]
//       runs every method with gamut clip and fit on each pair, reads what the
//       peers left in OUT_DIR/NAME/ (peer_lab_METHOD.npy: Lab results of the
//       Lab planes; peer_rgb_METHOD.npy: 8-bit RGB results of the RGB pixels;
//       gmic_pca_lab.png), and prints the tables in Markdown: the sliced
//       Wasserstein distance in Lab between each result and the reference, and
//       the largest difference between their Lab means and deviations. It
//       leaves each method's Lab result there too (engine_lab_METHOD.npy).
//   method-measures serve TARGET REFERENCE WIDTH HEIGHT OUT_DIR
//       resizes both images to WIDTH x HEIGHT (bicubic), writes their Lab planes
//       and RGB into OUT_DIR as above, prints "ready", then for each line
//       "METHOD WORKERS" on standard input runs the full run once and prints its
//       seconds and the milliseconds of its statistics and of its matching;
//       "quit" ends. The Python driver alternates these runs with the
//       peers' on arrays already in memory.
//
// Every result is measured as the user gets it: 8-bit sRGB, converted back to
// Lab by the engine's own conversion. A peer's Lab result goes back to 8-bit
// RGB through the engine's conversion too, so that both meet the same gamut
// clip and rounding; the distances before that step are printed as well.
// Grain and structure are off: the measures are of the methods alone.

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <limits>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "colour/colour.hpp"
#include "export/image_decoding.hpp"
#include "matching/enhancements.hpp"
#include "matching/match_params.hpp"
#include "matching/match_stats.hpp"
#include "matching/matching.hpp"
#include "npy_files.hpp"
#include "parallel/task_pool.hpp"

namespace fs = std::filesystem;

namespace lumarix {
namespace {

constexpr int kDirections = 100;
constexpr std::uint64_t kDefaultSeed = 18;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct Pair {
    std::string name, kind;
    fs::path target, reference;
};

std::vector<Pair> read_pairs(const fs::path& tsv) {
    std::ifstream in(tsv);
    if (!in) throw std::runtime_error("cannot read " + tsv.string());
    std::vector<Pair> pairs;
    std::string line;
    std::getline(in, line);  // the column names
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        std::stringstream fields(line);
        Pair p;
        std::string t, r;
        std::getline(fields, p.name, '\t');
        std::getline(fields, p.kind, '\t');
        std::getline(fields, t, '\t');
        std::getline(fields, r, '\t');
        p.target = fs::path(t).is_absolute() ? fs::path(t) : tsv.parent_path() / t;
        p.reference = fs::path(r).is_absolute() ? fs::path(r) : tsv.parent_path() / r;
        pairs.push_back(p);
    }
    return pairs;
}

// Lab values interleaved, three per pixel in image order.
using Points = std::vector<float>;

Points points_of(const LabImage& lab) {
    Points p(static_cast<std::size_t>(lab.rows()) * static_cast<std::size_t>(lab.cols()) * 3);
    std::size_t i = 0;
    for (int y = 0; y < lab.rows(); ++y) {
        for (int x = 0; x < lab.cols(); ++x) {
            for (int c = 0; c < 3; ++c) p[i++] = lab.at(y, x, c);
        }
    }
    return p;
}

LabImage lab_of_points(const float* p, int rows, int cols) {
    cv::Mat planes[3];
    for (cv::Mat& m : planes) m.create(rows, cols, CV_32F);
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < cols; ++x) {
            for (int c = 0; c < 3; ++c) {
                planes[c].at<float>(y, x) = p[(static_cast<std::size_t>(y) * cols + x) * 3 + c];
            }
        }
    }
    return LabImage(std::move(planes[0]), std::move(planes[1]), std::move(planes[2]));
}

bool finite_points(const float* p, std::size_t n) {
    return std::all_of(p, p + n, [](float v) { return std::isfinite(v); });
}

void write_lab_npy(const fs::path& path, const LabImage& lab) {
    const Points p = points_of(lab);
    bench::write_npy(path, "<f4", {lab.rows(), lab.cols(), 3}, p.data());
}

void write_rgb(const fs::path& dir, const std::string& stem, const RgbImage& rgb) {
    bench::write_npy(dir / (stem + "_rgb.npy"), "|u1", {rgb.rows(), rgb.cols(), 3},
                     rgb.mat().isContinuous() ? rgb.mat().data : rgb.mat().clone().data);
    cv::Mat bgr;
    cv::cvtColor(rgb.mat(), bgr, cv::COLOR_RGB2BGR);
    if (!cv::imwrite((dir / (stem + ".png")).string(), bgr)) {
        throw std::runtime_error("cannot write " + (dir / (stem + ".png")).string());
    }
}

// Everything a peer needs of one image: its Lab planes, its RGB, a PNG.
void write_image_inputs(const fs::path& dir, const std::string& stem, const RgbImage& rgb) {
    write_lab_npy(dir / (stem + "_lab.npy"), rgb_to_lab(rgb, Profile::sRGB));
    write_rgb(dir, stem, rgb);
}

// ---------------------------------------------------------------------------
// Sliced Wasserstein distance.

// `count` directions spread uniformly over the sphere, the same for every run
// with the same seed: normal deviates made by Box and Muller's method from the
// generator's raw output, which the standard fixes.
std::vector<std::array<double, 3>> directions(int count, std::uint64_t seed) {
    std::mt19937_64 gen(seed);
    const auto uniform = [&] {  // in (0, 1]
        return (static_cast<double>(gen() >> 11) + 1.0) * 0x1.0p-53;
    };
    std::vector<std::array<double, 3>> d;
    while (static_cast<int>(d.size()) < count) {
        std::array<double, 4> z{};
        for (int i = 0; i < 4; i += 2) {
            const double r = std::sqrt(-2.0 * std::log(uniform()));
            const double t = 2.0 * 3.14159265358979323846 * uniform();
            z[i] = r * std::cos(t);
            z[i + 1] = r * std::sin(t);
        }
        const double n = std::sqrt(z[0] * z[0] + z[1] * z[1] + z[2] * z[2]);
        if (n > 1e-9) d.push_back({z[0] / n, z[1] / n, z[2] / n});
    }
    return d;
}

// Sorts finite floats in three passes of 11 bits over their bits, read as
// integers that order as the floats do; `scratch` is reused.
void radix_sort(std::vector<float>& values, std::vector<std::uint32_t>& keys,
                std::vector<std::uint32_t>& scratch) {
    const std::size_t n = values.size();
    keys.resize(n);
    scratch.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        std::uint32_t u;
        std::memcpy(&u, &values[i], 4);
        keys[i] = (u & 0x80000000u) ? ~u : u | 0x80000000u;
    }
    for (int shift = 0; shift < 32; shift += 11) {
        std::array<std::size_t, 2048> count{};
        for (const std::uint32_t k : keys) ++count[(k >> shift) & 2047u];
        std::size_t sum = 0;
        for (std::size_t& c : count) sum += std::exchange(c, sum);
        for (const std::uint32_t k : keys) scratch[count[(k >> shift) & 2047u]++] = k;
        keys.swap(scratch);
    }
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t k = keys[i];
        const std::uint32_t u = (k & 0x80000000u) ? k & 0x7fffffffu : ~k;
        std::memcpy(&values[i], &u, 4);
    }
}

void sorted_projection(const Points& p, const std::array<double, 3>& d, std::vector<float>& out,
                       std::vector<std::uint32_t>& keys, std::vector<std::uint32_t>& scratch) {
    const std::size_t n = p.size() / 3;
    out.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        out[i] = static_cast<float>(d[0] * p[3 * i] + d[1] * p[3 * i + 1] + d[2] * p[3 * i + 2]);
    }
    radix_sort(out, keys, scratch);
}

// The squared 2-Wasserstein distance between the even distributions on two
// sorted sets of values of any sizes: the integral over u in [0, 1] of the
// squared difference of their quantile functions, exact.
double w2_squared(const std::vector<float>& x, const std::vector<float>& y) {
    const std::size_t n = x.size(), m = y.size();
    std::size_t i = 0, j = 0;
    double u = 0.0, sum = 0.0;
    while (i < n && j < m) {
        const std::uint64_t a = (i + 1) * m, b = (j + 1) * n;  // steps at (i+1)/n, (j+1)/m
        const double next = a <= b ? static_cast<double>(i + 1) / static_cast<double>(n)
                                   : static_cast<double>(j + 1) / static_cast<double>(m);
        const double diff = static_cast<double>(x[i]) - static_cast<double>(y[j]);
        sum += (next - u) * diff * diff;
        u = next;
        if (a <= b) ++i;
        if (b <= a) ++j;
    }
    return sum;
}

// SW2 = sqrt(mean over the directions of W2 squared of the projections), for
// each result against the reference; NaN for an empty result.
std::vector<double> sliced_w2(const Points& reference, const std::vector<const Points*>& results,
                              const std::vector<std::array<double, 3>>& dirs) {
    std::vector<std::vector<double>> per_dir(results.size(), std::vector<double>(dirs.size()));
    std::atomic<std::size_t> next{0};
    std::vector<std::function<void()>> tasks(
        static_cast<std::size_t>(logical_processor_count()), [&] {
            std::vector<float> ref, res;
            std::vector<std::uint32_t> keys, scratch;
            for (std::size_t k; (k = next++) < dirs.size();) {
                sorted_projection(reference, dirs[k], ref, keys, scratch);
                for (std::size_t r = 0; r < results.size(); ++r) {
                    if (results[r]->empty()) continue;
                    sorted_projection(*results[r], dirs[k], res, keys, scratch);
                    per_dir[r][k] = w2_squared(res, ref);
                }
            }
        });
    run_task_pool(tasks);
    std::vector<double> sw(results.size(), kNaN);
    for (std::size_t r = 0; r < results.size(); ++r) {
        if (results[r]->empty()) continue;
        double s = 0.0;
        for (const double v : per_dir[r]) s += v;  // in direction order
        sw[r] = std::sqrt(s / static_cast<double>(dirs.size()));
    }
    return sw;
}

// ---------------------------------------------------------------------------
// Scoring.

struct Largest {
    double value = kNaN;
    std::string what;
};

// The largest difference between the Lab means and deviations of `lab` and
// the reference's.
Largest largest_difference(const LabImage& lab, const LabStats& ref) {
    const LabStats s = compute_lab_stats(lab);
    static const char* const kChannel[3] = {"L", "a", "b"};
    Largest l{0.0, ""};
    for (int c = 0; c < 3; ++c) {
        const double dm = std::abs(static_cast<double>(s.mean[c]) - ref.mean[c]);
        const double dd = std::abs(static_cast<double>(s.deviation[c]) - ref.deviation[c]);
        if (dm > l.value) l = {dm, std::string(kChannel[c]) + " mean"};
        if (dd > l.value) l = {dd, std::string(kChannel[c]) + " dev."};
    }
    return l;
}

struct Result {
    std::string column;
    Points delivered;   // Lab of the 8-bit result; empty when there is none
    Points before_rgb;  // Lab before the way back to RGB, where there is such a stage
    Largest gap;
    double sw_delivered = kNaN, sw_before = kNaN;
};

const char* method_name(MatchMethod m) {
    switch (m) {
        case MatchMethod::mean_deviation:
            return "mean-deviation";
        case MatchMethod::histogram:
            return "histogram";
        case MatchMethod::linear:
            return "linear";
    }
    return "?";
}

MatchParams method_params(MatchMethod m, GamutHandling g) {
    return MatchParams{
        .profile = Profile::sRGB, .grain = 0.0, .structure = 0.0, .method = m, .gamut = g};
}

struct PairScore {
    Pair pair;
    int target_pixels = 0, reference_pixels = 0;
    std::map<std::string, Result> results;
};

PairScore score_pair(const Pair& pair, const fs::path& dir,
                     const std::vector<std::array<double, 3>>& dirs) {
    const RgbImage target = decode_image_file(pair.target);
    const RgbImage reference = decode_image_file(pair.reference);
    const LabImage target_lab = rgb_to_lab(target, Profile::sRGB);
    const LabImage reference_lab = rgb_to_lab(reference, Profile::sRGB);
    const LabStats ref_stats = compute_lab_stats(reference_lab);
    const Points reference_points = points_of(reference_lab);
    const int workers = logical_processor_count();

    PairScore score;
    score.pair = pair;
    score.target_pixels = static_cast<int>(target.pixel_count());
    score.reference_pixels = static_cast<int>(reference.pixel_count());
    const auto add = [&](const std::string& column, const LabImage* delivered,
                         const LabImage* before) {
        Result r;
        r.column = column;
        if (delivered) {
            r.delivered = points_of(*delivered);
            r.gap = largest_difference(*delivered, ref_stats);
        }
        if (before) r.before_rgb = points_of(*before);
        score.results[column] = std::move(r);
    };

    add("target as is", &target_lab, &target_lab);

    const MatchStats ref_ms = match_stats_of_lab(reference_lab, {}, kEveryStatistic, workers);
    const MatchStats tgt_ms = match_stats_of_lab(target_lab, {}, kEveryStatistic, workers);
    for (const MatchMethod m :
         {MatchMethod::mean_deviation, MatchMethod::histogram, MatchMethod::linear}) {
        for (const GamutHandling g : {GamutHandling::clip, GamutHandling::fit}) {
            const RgbImage out = process_multicore(reference, target, method_params(m, g), workers);
            const LabImage out_lab = rgb_to_lab(out, Profile::sRGB);
            const std::string column =
                std::string(method_name(m)) + (g == GamutHandling::fit ? " fit" : "");
            if (g == GamutHandling::clip) {
                const LabImage before =
                    transfer_lab(target_lab, ref_ms, tgt_ms, method_params(m, g));
                write_lab_npy(dir / ("engine_lab_" + std::string(method_name(m)) + ".npy"), before);
                add(column, &out_lab, &before);
            } else {
                add(column, &out_lab, nullptr);
            }
        }
    }

    for (const char* peer : {"reinhard", "hm", "mkl"}) {
        const fs::path lab_file = dir / (std::string("peer_lab_") + peer + ".npy");
        if (fs::exists(lab_file)) {
            const bench::NpyArray a = bench::read_npy(lab_file);
            if (a.descr != "<f4" || a.shape.size() != 3 || a.shape[0] != target.rows() ||
                a.shape[1] != target.cols() || a.shape[2] != 3) {
                throw std::runtime_error("unexpected array in " + lab_file.string());
            }
            const std::string column = std::string("cm ") + peer + " Lab";
            if (finite_points(a.floats(), static_cast<std::size_t>(a.count()))) {
                const LabImage raw = lab_of_points(a.floats(), target.rows(), target.cols());
                const LabImage delivered =
                    rgb_to_lab(lab_to_rgb(raw, Profile::sRGB), Profile::sRGB);
                add(column, &delivered, &raw);
            } else {
                add(column, nullptr, nullptr);  // not a number somewhere: no image
            }
        }
        const fs::path rgb_file = dir / (std::string("peer_rgb_") + peer + ".npy");
        if (fs::exists(rgb_file)) {
            const bench::NpyArray a = bench::read_npy(rgb_file);
            if (a.descr != "|u1" || a.shape.size() != 3 || a.shape[0] != target.rows() ||
                a.shape[1] != target.cols() || a.shape[2] != 3) {
                throw std::runtime_error("unexpected array in " + rgb_file.string());
            }
            cv::Mat m(target.rows(), target.cols(), CV_8UC3);
            std::memcpy(m.data, a.bytes(), a.data.size());
            const LabImage delivered = rgb_to_lab(RgbImage::adopt(std::move(m)), Profile::sRGB);
            add(std::string("cm ") + peer + " RGB", &delivered, nullptr);
        }
    }
    const fs::path gmic_file = dir / "gmic_pca_lab.png";
    if (fs::exists(gmic_file)) {
        const LabImage delivered = rgb_to_lab(decode_image_file(gmic_file), Profile::sRGB);
        add("G'MIC pca Lab", &delivered, nullptr);
    }

    // Both stages in one pass, so that each direction sorts the reference once.
    std::vector<const Points*> all;
    std::vector<Result*> order;
    for (auto& [column, r] : score.results) order.push_back(&r);
    for (Result* r : order) all.push_back(&r->delivered);
    for (Result* r : order) all.push_back(&r->before_rgb);
    const std::vector<double> sw = sliced_w2(reference_points, all, dirs);
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i]->sw_delivered = sw[i];
        order[i]->sw_before = sw[order.size() + i];
    }
    return score;
}

std::string cell(double v, int decimals = 2) {
    if (std::isnan(v)) return "NaN";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

const Result* find(const PairScore& s, const std::string& column) {
    const auto it = s.results.find(column);
    return it == s.results.end() ? nullptr : &it->second;
}

double sw_of(const PairScore& s, const std::string& column, bool before = false) {
    const Result* r = find(s, column);
    return r ? (before ? r->sw_before : r->sw_delivered) : kNaN;
}

void print_table(const std::vector<PairScore>& scores, const std::vector<std::string>& columns,
                 const std::function<std::string(const PairScore&, const std::string&)>& value) {
    std::printf("| pair | pixels (target, reference) |");
    for (const std::string& c : columns) std::printf(" %s |", c.c_str());
    std::printf("\n|---|---|");
    for (std::size_t i = 0; i < columns.size(); ++i) std::printf("---:|");
    std::printf("\n");
    for (const PairScore& s : scores) {
        std::printf("| %s | %d, %d |", s.pair.name.c_str(), s.target_pixels, s.reference_pixels);
        for (const std::string& c : columns) std::printf(" %s |", value(s, c).c_str());
        std::printf("\n");
    }
}

// "holds on N of M pairs" for `a` at most `b`, naming the pairs where it does not.
void print_check(const std::vector<PairScore>& scores, const std::string& what,
                 const std::function<double(const PairScore&)>& a,
                 const std::function<double(const PairScore&)>& b, bool strictly = false,
                 const std::string& kind = "") {
    int holds = 0, total = 0;
    std::string fails;
    for (const PairScore& s : scores) {
        if (!kind.empty() && s.pair.kind != kind) continue;
        ++total;
        const double x = a(s), y = b(s);
        const bool ok = !std::isnan(x) && !std::isnan(y) && (strictly ? x < y : x <= y);
        if (ok) {
            ++holds;
        } else {
            fails += (fails.empty() ? "" : ", ") + s.pair.name + " (" + cell(x, 4) + " against " +
                     cell(y, 4) + ", " + (x >= y ? "+" : "") + cell(100.0 * (x - y) / y, 3) + "%)";
        }
    }
    std::printf("- %s: holds on %d of %d pairs%s%s\n", what.c_str(), holds, total,
                fails.empty() ? "" : "; not on ", fails.c_str());
}

int score(const fs::path& tsv, const fs::path& out_dir, std::uint64_t seed) {
    const auto dirs = directions(kDirections, seed);
    std::vector<PairScore> scores;
    for (const Pair& p : read_pairs(tsv)) {
        std::fprintf(stderr, "scoring %s\n", p.name.c_str());
        scores.push_back(score_pair(p, out_dir / p.name, dirs));
    }
    std::vector<PairScore> textures;
    for (const PairScore& s : scores) {
        if (s.pair.kind != "saturated") textures.push_back(s);
    }
    const auto sw_cell = [](bool before) {
        return [before](const PairScore& s, const std::string& c) {
            return cell(sw_of(s, c, before));
        };
    };

    std::printf(
        "### Sliced Wasserstein distance to the reference in Lab (SW2, %d directions, seed %llu; "
        "lower is closer)\n\n",
        kDirections, static_cast<unsigned long long>(seed));
    std::printf(
        "Each result as delivered: 8-bit sRGB, read back into Lab. Lumarix with gamut clip; `cm` "
        "is color-matcher, on the Lab planes the engine converts (`Lab`, the result brought to "
        "8-bit sRGB by the engine's own conversion) or on the RGB pixels, value / 255, its "
        "result clipped and rounded (`RGB`).\n\n");
    const std::vector<std::string> sw_columns = {
        "target as is", "mean-deviation", "histogram",       "linear",    "cm reinhard Lab",
        "cm hm Lab",    "cm mkl Lab",     "cm reinhard RGB", "cm hm RGB", "cm mkl RGB"};
    print_table(textures, sw_columns, sw_cell(false));
    std::printf("\n");
    const auto sw = [](const std::string& c, bool before = false) {
        return [c, before](const PairScore& s) { return sw_of(s, c, before); };
    };
    print_check(textures, "histogram at least as close as cm hm (Lab)", sw("histogram"),
                sw("cm hm Lab"));
    print_check(textures, "linear at least as close as cm mkl (Lab)", sw("linear"),
                sw("cm mkl Lab"));
    print_check(textures, "linear at least as close as cm hm (RGB)", sw("linear"), sw("cm hm RGB"));
    print_check(textures, "histogram at least as close as cm hm (RGB)", sw("histogram"),
                sw("cm hm RGB"));
    print_check(textures, "linear at least as close as cm mkl (RGB)", sw("linear"),
                sw("cm mkl RGB"));

    std::printf(
        "\n### The same distances before the way back to RGB (no gamut clip, no rounding)\n\n");
    const std::vector<std::string> before_columns = {"target as is", "mean-deviation",  "histogram",
                                                     "linear",       "cm reinhard Lab", "cm hm Lab",
                                                     "cm mkl Lab"};
    print_table(textures, before_columns, sw_cell(true));
    std::printf("\n");
    print_check(textures, "histogram at least as close as cm hm (Lab)", sw("histogram", true),
                sw("cm hm Lab", true));
    print_check(textures, "linear at least as close as cm mkl (Lab)", sw("linear", true),
                sw("cm mkl Lab", true));

    std::printf(
        "\n### Largest difference between the result's Lab means and deviations and the "
        "reference's\n\n");
    std::printf(
        "As delivered (8-bit sRGB read back into Lab), for gamut clip and fit; G'MIC is "
        "`transfer_pca[0] [1],lab` on the same pixels.\n\n");
    const std::vector<std::string> gap_columns = {
        "target as is",  "mean-deviation", "mean-deviation fit", "histogram",
        "histogram fit", "linear",         "linear fit",         "G'MIC pca Lab"};
    print_table(scores, gap_columns, [](const PairScore& s, const std::string& c) {
        const Result* r = find(s, c);
        if (!r || std::isnan(r->gap.value)) return std::string("n/a");
        return cell(r->gap.value) + " (" + r->gap.what + ")";
    });
    std::printf("\n");
    const auto gap = [](const std::string& c) {
        return [c](const PairScore& s) {
            const Result* r = find(s, c);
            return r ? r->gap.value : kNaN;
        };
    };
    for (const char* m : {"mean-deviation", "histogram", "linear"}) {
        const std::string f = std::string(m) + " fit";
        print_check(scores, f + " at least as close as clip", gap(f), gap(m));
        print_check(scores, f + " closer than clip on the saturated pair", gap(f), gap(m), true,
                    "saturated");
        print_check(scores, f + " at least as close as G'MIC", gap(f), gap("G'MIC pca Lab"));
    }

    std::ofstream tsv_out(out_dir / "scores.tsv");
    tsv_out << "pair\tkind\tresult\tsw2_delivered\tsw2_before_rgb\tlargest_gap\tgap_of\n";
    for (const PairScore& s : scores) {
        for (const auto& [column, r] : s.results) {
            tsv_out << s.pair.name << '\t' << s.pair.kind << '\t' << column << '\t'
                    << cell(r.sw_delivered, 4) << '\t' << cell(r.sw_before, 4) << '\t'
                    << cell(r.gap.value, 4) << '\t' << r.gap.what << '\n';
        }
    }
    return 0;
}

int prepare(const fs::path& tsv, const fs::path& out_dir) {
    for (const Pair& p : read_pairs(tsv)) {
        const fs::path dir = out_dir / p.name;
        fs::create_directories(dir);
        write_image_inputs(dir, "target", decode_image_file(p.target));
        write_image_inputs(dir, "reference", decode_image_file(p.reference));
        std::fprintf(stderr, "prepared %s\n", p.name.c_str());
    }
    return 0;
}

RgbImage resized(const RgbImage& img, int width, int height) {
    cv::Mat out;
    cv::resize(img.mat(), out, cv::Size(width, height), 0, 0, cv::INTER_CUBIC);
    return RgbImage::adopt(std::move(out));
}

int serve(const fs::path& target_file, const fs::path& reference_file, int width, int height,
          const fs::path& out_dir) {
    const RgbImage target = resized(decode_image_file(target_file), width, height);
    const RgbImage reference = resized(decode_image_file(reference_file), width, height);
    fs::create_directories(out_dir);
    write_image_inputs(out_dir, "target", target);
    write_image_inputs(out_dir, "reference", reference);
    std::printf("ready %d\n", logical_processor_count());
    std::fflush(stdout);
    const std::map<std::string, MatchMethod> methods = {
        {"mean-deviation", MatchMethod::mean_deviation},
        {"histogram", MatchMethod::histogram},
        {"linear", MatchMethod::linear}};
    for (std::string line; std::getline(std::cin, line);) {
        std::stringstream in(line);
        std::string method;
        int workers = 0;
        in >> method >> workers;
        if (method == "quit") break;
        const auto m = methods.find(method);
        if (m == methods.end() || workers < 1) {
            std::printf("error %s\n", line.c_str());
            std::fflush(stdout);
            continue;
        }
        RunReport report;
        const auto start = std::chrono::steady_clock::now();
        const RgbImage out = process_multicore(
            reference, target, method_params(m->second, GamutHandling::clip), workers, {}, &report);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("%.6f %lld %lld %d\n", seconds,
                    static_cast<long long>(report.statistics.count()),
                    static_cast<long long>(report.matching.count()), out.row(out.rows() / 2)[0]);
        std::fflush(stdout);
    }
    return 0;
}

int usage() {
    std::fprintf(stderr,
                 "usage: method-measures prepare PAIRS.tsv OUT_DIR\n"
                 "       method-measures score PAIRS.tsv OUT_DIR [SEED]\n"
                 "       method-measures serve TARGET REFERENCE WIDTH HEIGHT OUT_DIR\n");
    return 2;
}

}  // namespace
}  // namespace lumarix

int main(int argc, char** argv) {
    using namespace lumarix;
    try {
        const std::vector<std::string> args(argv + 1, argv + argc);
        if (args.size() == 3 && args[0] == "prepare") return prepare(args[1], args[2]);
        if ((args.size() == 3 || args.size() == 4) && args[0] == "score") {
            return score(args[1], args[2], args.size() == 4 ? std::stoull(args[3]) : kDefaultSeed);
        }
        if (args.size() == 6 && args[0] == "serve") {
            return serve(args[1], args[2], std::stoi(args[3]), std::stoi(args[4]), args[5]);
        }
        return usage();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "method-measures: %s\n", e.what());
        return 1;
    }
}
