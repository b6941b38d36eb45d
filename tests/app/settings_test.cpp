/*
 * Checks how AppSettings turns its separate variables into the MatchParams of a match and the
 * SaveChoice of a save, and how a reset puts them back. The first test sets values and reads them
 * through match_params() and save_choice(). The second attaches observers to the variables and
 * counts what reset_to_defaults() announces.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/session/app_settings.hpp"

namespace lumarix {
namespace {

TEST(AppSettings, MakeTheMatchAndTheSaveOfWhatTheyHold) {
    AppSettings settings;
    // Taken before anything is set, so it shows that untouched settings give the same parameters
    // as a default-constructed MatchParams.
    const MatchParams defaults = settings.match_params();
    EXPECT_TRUE(defaults == MatchParams{});
    EXPECT_EQ(defaults.profile, Profile::sRGB);
    EXPECT_EQ(defaults.grain, kDefaultGrainStrength);
    EXPECT_EQ(defaults.structure, kDefaultStructureStrength);
    EXPECT_EQ(defaults.edges, EdgeMode::mirrored);

    settings.cs_var.set(Profile::ProPhoto);
    settings.grain_var.set(1.37);
    settings.structure_var.set(4.2);
    settings.tileable_var.set(true);
    settings.strength_var.set(37.5);
    settings.channels_var.set(MatchChannels::colour);
    settings.method_var.set(MatchMethod::linear);
    settings.gamut_var.set(GamutHandling::fit);
    settings.reference_region_var.set(PixelRect{1, 2, 3, 4});
    settings.target_region_var.set(PixelRect{5, 6, 7, 8});
    const MatchParams params = settings.match_params();
    EXPECT_EQ(params.profile, Profile::ProPhoto);
    EXPECT_EQ(params.grain, 1.37);  // as it is: only the labels round
    EXPECT_EQ(params.structure, 4.2);
    // tileable_var picks the edge mode: false gave mirrored above, true gives wrapped.
    EXPECT_EQ(params.edges, EdgeMode::wrapped);
    // 37.5 / 100 is exactly 0.375 in binary floating point, so an exact comparison holds here.
    EXPECT_EQ(params.strength, 0.375);  // the percentage as a share
    EXPECT_EQ(params.channels, MatchChannels::colour);
    EXPECT_EQ(params.method, MatchMethod::linear);
    EXPECT_EQ(params.gamut, GamutHandling::fit);
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(params.reference_area.region, (PixelRect{1, 2, 3, 4}));
    EXPECT_EQ(params.target_area.region, (PixelRect{5, 6, 7, 8}));
    // Choosing a rectangle fills in only the region of the area; its mask stays unset.
    EXPECT_FALSE(params.reference_area.mask);

    struct Case {
        FileType type;
        int bits;
        bool want_16bit;
    };
    // One settings object serves all the cases, so each pass writes both the format and the bits.
    // PNG appears at both depths to show that want_16bit follows the bits and not the type alone.
    for (const Case c : {Case{FileType::PNG, 8, false}, Case{FileType::PNG, 16, true},
                         Case{FileType::TIFF, 16, true}, Case{FileType::JPEG, 8, false},
                         Case{FileType::BMP, 8, false}}) {
        settings.format_var.set(c.type);
        settings.bit_var.set(c.bits);
        // The fraction is cut off, not rounded: 57.9 comes out as 57, where rounding would give
        // 58.
        settings.quality_var.set(57.9);
        const SaveChoice choice = settings.save_choice();
        // ASSERT stops the test here on a null record, before the next line dereferences it.
        ASSERT_NE(choice.record, nullptr);
        EXPECT_EQ(choice.record->type, c.type) << type_name(c.type);
        EXPECT_EQ(choice.want_16bit, c.want_16bit) << type_name(c.type);
        EXPECT_EQ(choice.quality, 57.0);
    }
}

TEST(AppSettings, AResetWritesEveryDefaultSoTheControlsShowIt) {
    AppSettings settings;
    // Values away from the defaults, such as AdobeRGB against sRGB or 16 bits against 8, so that a
    // variable the reset misses is caught by the checks at the end.
    settings.grain_var.set(3.0);
    settings.structure_var.set(0.5);
    settings.cs_var.set(Profile::AdobeRGB);
    settings.format_var.set(FileType::TGA);
    settings.bit_var.set(16);
    settings.quality_var.set(40);
    settings.tileable_var.set(true);
    std::vector<std::string> written;
    settings.grain_var.observe([&](double) { written.push_back("grain"); });
    settings.structure_var.observe([&](double) { written.push_back("structure"); });
    settings.cs_var.observe([&](Profile) { written.push_back("profile"); });
    settings.format_var.observe([&](FileType) { written.push_back("format"); });
    settings.bit_var.observe([&](int) { written.push_back("bits"); });
    settings.quality_var.observe([&](int) { written.push_back("quality"); });
    settings.tileable_var.observe([&](bool) { written.push_back("tileable"); });
    // These are set before their own observers are attached below, so the log holds only what the
    // reset writes. Moving an observe() above its set() would add an entry and break the count.
    settings.strength_var.set(10.0);
    settings.channels_var.set(MatchChannels::lightness);
    settings.method_var.set(MatchMethod::histogram);
    settings.gamut_var.set(GamutHandling::fit);
    settings.reference_region_var.set(PixelRect{0, 0, 2, 2});
    settings.target_region_var.set(PixelRect{0, 0, 2, 2});
    settings.strength_var.observe([&](double) { written.push_back("strength"); });
    settings.channels_var.observe([&](MatchChannels) { written.push_back("channels"); });
    settings.method_var.observe([&](MatchMethod) { written.push_back("method"); });
    settings.gamut_var.observe([&](GamutHandling) { written.push_back("gamut"); });
    for (auto* region : {&settings.reference_region_var, &settings.target_region_var}) {
        region->observe([&](const std::optional<PixelRect>&) { written.push_back("region"); });
    }

    settings.reset_to_defaults();

    // One entry for each observed variable: seven attached first, then strength, channels, method
    // and gamut, then the two regions, 7 + 4 + 2 = 13. A new setting that the reset also writes
    // needs an observer here and a higher count.
    EXPECT_EQ(written.size(), 13u);
    // This comparison covers the strength, channels, method, gamut and regions, which have no
    // check of their own below.
    EXPECT_TRUE(settings.match_params() == MatchParams{});
    EXPECT_EQ(settings.grain_var.get(), kDefaultGrainStrength);
    EXPECT_EQ(settings.structure_var.get(), kDefaultStructureStrength);
    EXPECT_EQ(settings.cs_var.get(), Profile::sRGB);
    EXPECT_EQ(settings.format_var.get(), FileType::PNG);
    EXPECT_EQ(settings.bit_var.get(), 8);
    EXPECT_EQ(settings.quality_var.get(), kDefaultJpegQuality);
    EXPECT_FALSE(settings.tileable_var.get());
}

}  // namespace
}  // namespace lumarix
