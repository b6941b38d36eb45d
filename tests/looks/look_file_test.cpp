/*
 * Checks the look format by building looks from generated images, passing them through JSON text
 * and either applying what is read or expecting a refusal. No stored sample files are needed:
 * looks of earlier versions and damaged looks are made by editing the JSON that the present writer
 * gives, so a change to that writer's layout also reaches the helpers here. Where a look is
 * applied, the target's statistics are taken separately and joined with those the look carries,
 * and the image is compared with one made without the text in between.
 */
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <nlohmann/json.hpp>
#include <opencv2/core.hpp>

#include "colour/failures.hpp"
#include "looks/look_file.hpp"
#include "matching/full_resolution.hpp"
#include "support/match_params.hpp"
#include "support/test_images.hpp"

namespace lumarix {
namespace {

// Starts from the shared test settings, so all looks built through it are in AdobeRGB, and then
// sets the fields those do not take.
MatchParams of(MatchMethod method, double strength, MatchChannels channels, double grain,
               double structure, EdgeMode edges, GamutHandling gamut) {
    MatchParams p = test::params("AdobeRGB", grain, structure, edges);
    p.method = method;
    p.strength = strength;
    p.channels = channels;
    p.gamut = gamut;
    return p;
}

// A look written and read back applies as the reference itself does, to the bit, for
// every method and setting.
TEST(LookFile, AppliedAfterARoundTripItGivesTheBitsOfItsReference) {
    const RgbImage reference = test::veined_rgb(120, 90, 1);
    const RgbImage target = test::veined_rgb(300, 260, 2);
    const MatchParams cases[] = {
        of(MatchMethod::mean_deviation, 1.0, MatchChannels::all, 0.0, 2.0, EdgeMode::mirrored,
           GamutHandling::clip),
        of(MatchMethod::histogram, 0.7, MatchChannels::colour, 1.0, 0.0, EdgeMode::wrapped,
           GamutHandling::clip),
        of(MatchMethod::linear, 1.0, MatchChannels::lightness, 0.5, 3.0, EdgeMode::mirrored,
           GamutHandling::fit),
        of(MatchMethod::mean_deviation, 0.3, MatchChannels::all, 2.0, 1.0, EdgeMode::wrapped,
           GamutHandling::fit),
    };
    for (const MatchParams& p : cases) {
        const Look look = parse_look(look_json(make_look(reference, p, 3)));
        // Strengths such as 0.7 and 0.3 have no exact binary form, so this holds only if the text
        // keeps enough digits to give back the same double.
        EXPECT_TRUE(look.params == p);
        // Only the statistics that the method needs are taken, in the profile the look names, so a
        // profile misread from the text would show in the image too.
        const MatchStats target_stats =
            match_stats_of_rgb(target, look.params.profile, {}, stats_needed(p.method), 2);
        // The left side knows the reference only through the look; the right side has its pixels.
        EXPECT_TRUE(process_with_stats(look.reference, target_stats, target, look.params, 4) ==
                    process_multicore(reference, target, p, 4))
            << static_cast<int>(p.method);
    }
}

// A look as version 1 (histograms of counts alone, 1/64 wide) or version 2 (bins
// 1/128 wide with their offsets in steps of 2^-21) wrote it for `look`, whose
// bins are 1/1024 wide with offsets in the same steps.
std::string earlier_version_json(const Look& look, int version) {
    nlohmann::json j = nlohmann::json::parse(look_json(look));
    j["version"] = version;
    // 1024 / 64 = 16 and 1024 / 128 = 8. The version must be 1 or 2, as anything else is treated
    // like 2.
    const std::uint64_t merged = version == 1 ? 16 : 8;  // of today's bins in one
    for (nlohmann::json& h : j["reference"]["histograms"]) {
        const int bits = h["offset_bits"].get<int>();
        // Several of today's bins fall into one wider bin; the map adds them up under one index
        // and gives them back in rising order, so that no bin is named twice.
        std::map<std::uint64_t, std::array<std::uint64_t, 3>> bins;
        for (const nlohmann::json& bin : h["counts"]) {
            const std::uint64_t i = bin[0].get<std::uint64_t>(), n = bin[1].get<std::uint64_t>();
            const std::uint64_t sum = bin[2].get<std::uint64_t>();
            const std::uint64_t squares = bin[3].get<std::uint64_t>();
            // The offsets from the wider bin's low edge: each one more by k steps of a bin.
            const std::uint64_t k = (i % merged) << bits;
            // A bin seen for the first time starts with three zeros. For version 2, today's bin 13
            // goes to bin 13 / 8 = 1, where it is the sixth of eight, so with 11 offset bits k is
            // 5 << 11 = 10240.
            std::array<std::uint64_t, 3>& b = bins[i / merged];
            b[0] += n;
            b[1] += n * k + sum;
            // Each offset o becomes k + o, and its square k² + 2ko + o², summed over n pixels. Two
            // pixels at offsets 1 and 3 have sum 4 and squares 10; with k = 10240 they become
            // 20484 and 209797130, the same as 10241² + 10243².
            b[2] += n * k * k + 2 * k * sum + squares;
        }
        h["width"] = 1.0 / (version == 1 ? 64.0 : 128.0);
        h["bins"] = h["bins"].get<std::uint64_t>() / merged;
        // Emptied before the merged bins go in, or today's narrow bins would stay among them.
        h["counts"] = nlohmann::json::array();
        if (version == 1) {
            h.erase("offset_bits");
            for (const auto& [bin, b] : bins) h["counts"].push_back({bin, b[0]});
        } else {
            // A bin 2^-7 wide holds 2^14 steps of 2^-21, against 2^11 in one 1/1024 wide.
            h["offset_bits"] = 14;
            for (const auto& [bin, b] : bins) h["counts"].push_back({bin, b[0], b[1], b[2]});
        }
    }
    return j.dump();
}

// Looks of versions 1 and 2 are still read; their histogram method matches as
// closely as their bins tell, near what the reference itself gives.
TEST(LookFile, AnEarlierVersionLookIsReadAndMatchesNearItsReference) {
    const RgbImage reference = test::veined_rgb(120, 90, 5);
    const RgbImage target = test::veined_rgb(200, 160, 6);
    const MatchParams p = of(MatchMethod::histogram, 1.0, MatchChannels::all, 0.0, 0.0,
                             EdgeMode::mirrored, GamutHandling::clip);
    const Look look = make_look(reference, p, 2);
    // Shared by the runs below, so the images can differ only through the reference's statistics.
    const MatchStats target_stats =
        match_stats_of_rgb(target, p.profile, {}, stats_needed(p.method), 2);
    const RgbImage from_new = process_with_stats(look.reference, target_stats, target, p, 2);
    for (const int version : {1, 2}) {
        const Look old = parse_look(earlier_version_json(look, version));
        EXPECT_TRUE(old.params == p);
        // Exact comparison is right here, since both widths are powers of two and a double holds
        // them without rounding.
        EXPECT_EQ(old.reference.histograms[1].width, version == 1 ? 1.0 / 64.0 : 1.0 / 128.0);
        EXPECT_EQ(old.reference.histograms[1].has_offsets(), version == 2);
        // Merging must lose no pixel: the counts read back have to add up to the reference's size.
        std::uint64_t pixels = 0;
        for (const std::uint64_t n : old.reference.histograms[2].counts) pixels += n;
        EXPECT_EQ(pixels, static_cast<std::uint64_t>(old.reference.pixels));
        const RgbImage from_old = process_with_stats(old.reference, target_stats, target, p, 2);
        cv::Mat diff;
        cv::absdiff(from_old.mat(), from_new.mat(), diff);
        double largest = 0.0;
        // minMaxLoc wants a single channel, so the three are laid out as one; the limit of 2
        // levels then holds for each channel of each pixel, while the mean below looks at the
        // first channel.
        cv::minMaxLoc(diff.reshape(1), nullptr, &largest);
        EXPECT_LE(largest, 2.0) << "version " << version;
        EXPECT_LT(cv::mean(diff)[0], 0.5) << "version " << version;
    }
}

TEST(LookFile, AFileIsWrittenSafelyAndReadOnlyWhenItIsALook) {
    // The process id keeps test runs that go on at the same time out of each other's folder.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("lumarix-look-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const Look look = make_look(test::veined_rgb(40, 40, 3), MatchParams{}, 1);
    write_look_file((dir / "a.lumalook").string(), look);
    // Comparing the texts compares all that the format stores, without a need for equality on Look
    // itself.
    EXPECT_EQ(look_json(read_look_file((dir / "a.lumalook").string())), look_json(look));
    EXPECT_THROW(read_look_file(dir.string()), InputError);  // a folder
    // A path that leads to nothing is reported as a file error, not as bad input like the folder
    // above.
    EXPECT_THROW(read_look_file((dir / "missing.lumalook").string()), ImageFileError);
    std::filesystem::remove_all(dir);
}

// Each damage is refused with a message that names the field.
TEST(LookFile, ReadingIsStrictAndNamesTheField) {
    const std::string good = look_json(make_look(test::veined_rgb(30, 30, 4), MatchParams{}, 1));
    // Parses the good text anew for each case, so one damage never carries over into the next.
    const auto changed = [&](auto change) {
        nlohmann::json j = nlohmann::json::parse(good);
        change(j);
        return j.dump();
    };
    using J = nlohmann::json;
    // `named` is a part of the message, not the whole, so the wording around it may change freely.
    struct Case {
        std::string text;
        const char* named;
    };
    const Case cases[] = {
        {"", "not JSON"},
        {good.substr(0, good.size() / 2), "not JSON"},
        {"[]", "look is not an object"},
        {changed([](J& j) { j["format"] = "other"; }), "look.format"},
        {changed([](J& j) { j["version"] = 4; }), "look.version is 4"},
        {changed([](J& j) { j["version"] = 0; }), "look.version is 0"},
        {changed([](J& j) { j.erase("version"); }), "look.version is missing"},
        {changed([](J& j) { j["profile"] = "Lab"; }), "look.profile"},
        {changed([](J& j) { j["settings"]["strength"] = 1.5; }), "look.settings.strength"},
        {changed([](J& j) { j["settings"]["grain"] = -1; }), "look.settings.grain"},
        {changed([](J& j) { j["settings"]["grain"] = 4.5; }), "look.settings.grain"},
        {changed([](J& j) { j["settings"]["structure"] = 1e6; }), "look.settings.structure"},
        {changed([](J& j) { j["settings"]["method"] = "reinhard"; }), "look.settings.method"},
        {changed([](J& j) { j["settings"].erase("edges"); }), "look.settings.edges is missing"},
        {changed([](J& j) {
             j["reference"]["mean"] = {1, 2};
         }),
         "look.reference.mean"},
        {changed([](J& j) { j["reference"]["deviation"][1] = 0; }), "look.reference.deviation[1]"},
        {changed([](J& j) { j["reference"]["covariance"][1] = 5.0; }),
         "look.reference.covariance is not symmetric"},
        {changed([](J& j) { j["reference"]["pixels"] = 0; }), "look.reference.pixels"},
        {changed([](J& j) { j["reference"]["histograms"][0]["bins"] = 10; }),
         "look.reference.histograms[0] has bins"},
        {changed([](J& j) { j["reference"]["histograms"][2]["counts"][0][0] = 1u << 30; }),
         "look.reference.histograms[2].counts[0] names a bin past the last"},
        {changed([](J& j) { j["reference"]["histograms"][1]["counts"].erase(0); }),
         "look.reference.histograms[1].counts do not add up"},
        {changed([](J& j) { j["reference"]["histograms"][0]["offset_bits"] = 12; }),
         "look.reference.histograms[0] has bins"},
        {changed([](J& j) { j["reference"]["histograms"][1]["counts"][0].erase(3); }),
         "look.reference.histograms[1].counts[0] is not a bin, a count and the sums"},
        {changed([](J& j) {
             J& bin = j["reference"]["histograms"][0]["counts"][0];
             // With bins 1/1024 wide an offset stays below 2^11, so 3 pixels can sum to less than
             // 6144; this gives them 49152.
             bin[2] = bin[1].get<std::uint64_t>() << 14;  // past the bin's top offset
         }),
         "look.reference.histograms[0].counts[0] has offsets"},
        {changed([](J& j) {
             J& bin = j["reference"]["histograms"][2]["counts"][0];
             bin[2] = bin[1].get<std::uint64_t>() * 100;
             // A mean offset of 100 needs squares of at least n * 100², which is 30000 for 3
             // pixels, so zero cannot belong to any real set of offsets.
             bin[3] = 0;  // squares below what the mean asks
         }),
         "look.reference.histograms[2].counts[0] has offsets"},
        {changed([](J& j) {
             J& counts = j["reference"]["histograms"][1]["counts"];
             // Needs at least two filled bins in this histogram; the count stays as it was, so
             // only the repeated index is wrong.
             counts[1][0] = counts[0][0];
         }),
         "look.reference.histograms[1].counts[1] names a bin again"},
    };
    for (const Case& c : cases) {
        try {
            parse_look(c.text);
            // Reached only when the damaged text was accepted. An exception of another type is not
            // caught here and ends the test as failed, without the cases after it.
            ADD_FAILURE() << "read: " << c.named;
        } catch (const InputError& e) {
            EXPECT_NE(std::string(e.what()).find(c.named), std::string::npos)
                << e.what() << " (wanted " << c.named << ")";
        }
    }
}

}  // namespace
}  // namespace lumarix
