/*
 * Checks how ImageSession decides whether a run, and the full result made from it, still belongs
 * to the loaded images and settings. A run goes through three steps: start_run gives a ticket,
 * hand_back takes its notice once, and set_full_result stores the image under that ticket. Loading
 * either image makes earlier tickets stale, but only a target load or a clear empties the results.
 * A result kept after a reference load counts as out of date.
 */
#include <gtest/gtest.h>

#include "app/session/image_session.hpp"
#include "support/test_images.hpp"

namespace lumarix {
namespace {

// A small image of one colour with the seed in its first channel, so different seeds from 0 to 255
// give images that compare as different.
RgbImage image(int seed) {
    return test::uniform_rgb(4, 6, cv::Vec3b(static_cast<uchar>(seed), 10, 20));
}

TEST(ImageSession, ATargetLoadEmptiesTheResultsAndAReferenceLoadLeavesThemOutOfDate) {
    ImageSession s;
    s.load_reference(image(1));
    s.load_target(image(2));
    s.set_preview(image(3));
    const MatchParams params{.grain = 1.5};
    const RunTicket run = s.start_run(params);
    // The notice is handed back before the result is stored, and the test stops if the ticket was
    // refused.
    ASSERT_TRUE(s.hand_back(run));
    s.set_full_result(run, image(4));
    EXPECT_TRUE(s.full_result_current(params));
    EXPECT_FALSE(s.full_result_out_of_date(params));
    EXPECT_EQ(s.full_result_origin(), s.origin_of(params));

    s.load_reference(image(5));
    EXPECT_TRUE(s.res() == image(3));
    EXPECT_TRUE(s.full_res_result() == image(4));  // held, no longer current
    EXPECT_FALSE(s.full_result_current(params));
    EXPECT_TRUE(s.full_result_out_of_date(params));

    s.load_target(image(6));
    EXPECT_TRUE(s.res().empty());
    EXPECT_TRUE(s.full_res_result().empty());
    EXPECT_FALSE(s.full_result_origin().has_value());
    EXPECT_FALSE(s.full_result_current(params));
    // With no result held, both questions are answered no: out of date means a result that exists
    // but no longer fits.
    EXPECT_FALSE(s.full_result_out_of_date(params));
    s.clear();
    EXPECT_FALSE(s.both_loaded());
    EXPECT_TRUE(s.src().empty() && s.tgt().empty() && s.res().empty());
}

// A full result is current for exactly the images and settings it was made from:
// any setting of MatchParams, either image's load.
TEST(ImageSession, AFullResultIsCurrentForTheLoadsAndSettingsItWasMadeFrom) {
    const MatchParams made{.profile = Profile::AdobeRGB, .grain = 1.0, .structure = 3.0};
    struct Case {
        const char* what;
        MatchParams shown;
        bool current;
    };
    // Each copy differs from the settings of the run in a single field, so a field left out of the
    // comparison fails its own row.
    MatchParams other_grain = made, other_structure = made, other_profile = made,
                other_edges = made, other_strength = made, other_method = made, other_area = made;
    // A change as small as 1.0 to 1.001 must already count as another setting.
    other_grain.grain = 1.001;
    other_structure.structure = 0.0;
    other_profile.profile = Profile::ProPhoto;
    other_edges.edges = EdgeMode::wrapped;
    other_strength.strength = 0.5;
    other_method.method = MatchMethod::histogram;
    other_area.reference_area.region = PixelRect{0, 0, 2, 2};
    const Case cases[] = {
        {"the same settings", made, true},
        {"another grain", other_grain, false},
        {"another structure", other_structure, false},
        {"another profile", other_profile, false},
        {"other edges", other_edges, false},
        {"another strength", other_strength, false},
        {"another method", other_method, false},
        {"a statistics region", other_area, false},
    };
    for (const Case& c : cases) {
        ImageSession s;
        s.load_reference(image(1));
        s.load_target(image(2));
        const RunTicket run = s.start_run(made);
        ASSERT_TRUE(s.hand_back(run));
        s.set_full_result(run, image(3));
        EXPECT_EQ(s.full_result_current(c.shown), c.current) << c.what;
        EXPECT_EQ(s.full_result_out_of_date(c.shown), !c.current) << c.what;
    }
}

TEST(ImageSession, ARunStaysCurrentUntilATargetLoadAClearOrALaterRunsNotice) {
    struct Case {
        const char* what;
        // What happens between the start of the first run and its notice. It also gets the later
        // run's ticket, for the row that hands that one back first.
        void (*meanwhile)(ImageSession&, RunTicket later);
        bool current;
    };
    const Case cases[] = {
        {"nothing", [](ImageSession&, RunTicket) {}, true},
        {"a reference load", [](ImageSession& s, RunTicket) { s.load_reference(image(9)); }, false},
        {"a preview", [](ImageSession& s, RunTicket) { s.set_preview(image(9)); }, true},
        {"a target load", [](ImageSession& s, RunTicket) { s.load_target(image(9)); }, false},
        {"a clear", [](ImageSession& s, RunTicket) { s.clear(); }, false},
        {"a later run's notice", [](ImageSession& s, RunTicket later) { s.hand_back(later); },
         false},
    };
    for (const Case& c : cases) {
        ImageSession s;
        s.load_reference(image(1));
        s.load_target(image(2));
        // Both runs start before the event, and starting the second does not by itself make the
        // first stale, as the "nothing" row shows.
        const RunTicket first = s.start_run();
        const RunTicket later = s.start_run();
        c.meanwhile(s, later);
        // Asked before hand_back, which uses the ticket up: a second notice is refused even where
        // the first was accepted.
        EXPECT_EQ(s.is_current(first), c.current) << c.what;
        EXPECT_EQ(s.hand_back(first), c.current) << c.what;
        EXPECT_FALSE(s.hand_back(first)) << c.what << ": a notice is taken once";
    }
}

TEST(ImageSession, AnEarlierRunsNoticeLeavesALaterRunCurrent) {
    ImageSession s;
    const RunTicket first = s.start_run();
    const RunTicket later = s.start_run();
    EXPECT_TRUE(s.hand_back(first));
    EXPECT_TRUE(s.is_current(later));
    // The comma operator loads the target first and starts the run after it, so this ticket
    // belongs to the new target.
    const RunTicket after_load = (s.load_target(image(2)), s.start_run());
    EXPECT_FALSE(s.is_current(later));
    EXPECT_TRUE(s.is_current(after_load));
    // Storing under a stale ticket throws, so a late result cannot pass for one made from the
    // images now loaded.
    EXPECT_THROW(s.set_full_result(later, image(3)), std::logic_error);
    const RunTicket before_reference = s.start_run();
    s.load_reference(image(4));
    EXPECT_FALSE(s.is_current(before_reference));
    EXPECT_THROW(s.set_full_result(before_reference, image(3)), std::logic_error);
    // Neither refused call may have left its image behind.
    EXPECT_TRUE(s.full_res_result().empty());
}

}  // namespace
}  // namespace lumarix
