#include <gtest/gtest.h>

#include "app/session/image_session.hpp"
#include "support/test_images.hpp"

namespace lumarix {
namespace {

RgbImage image(int seed) {
    return test::uniform_rgb(4, 6, cv::Vec3b(static_cast<uchar>(seed), 10, 20));
}

TEST(ImageSession, ATargetLoadEmptiesTheResultsAndAReferenceLoadKeepsThem) {
    ImageSession s;
    s.load_reference(image(1));
    s.load_target(image(2));
    s.set_preview(image(3));
    const RunTicket run = s.start_run();
    ASSERT_TRUE(s.hand_back(run));
    s.set_full_result(run, image(4));
    EXPECT_TRUE(s.image_to_save() == image(4));  // the full result over the preview

    s.load_reference(image(5));
    EXPECT_TRUE(s.res() == image(3));
    EXPECT_TRUE(s.full_res_result() == image(4));

    s.load_target(image(6));
    EXPECT_TRUE(s.res().empty());
    EXPECT_TRUE(s.full_res_result().empty());
    EXPECT_TRUE(s.image_to_save().empty());
    s.set_preview(image(7));
    EXPECT_TRUE(s.image_to_save() == image(7));
    s.clear();
    EXPECT_FALSE(s.both_loaded());
    EXPECT_TRUE(s.src().empty() && s.tgt().empty() && s.image_to_save().empty());
}

// A save carries the profile of the image it writes: the preview's while there is no full
// result, the full result's once there is, whatever the controls say meanwhile.
TEST(ImageSession, TheProfileToSaveIsTheOneTheSavedImageWasMadeIn) {
    ImageSession s;
    EXPECT_EQ(s.profile_to_save(), std::nullopt);
    s.load_reference(image(1));
    s.load_target(image(2));
    s.set_preview(image(3), Profile::ProPhoto);
    EXPECT_EQ(s.profile_to_save(), Profile::ProPhoto);
    MatchParams full;
    full.profile = Profile::AdobeRGB;
    const RunTicket run = s.start_run(full);
    EXPECT_EQ(s.profile_to_save(), Profile::ProPhoto);
    ASSERT_TRUE(s.hand_back(run));
    s.set_full_result(run, image(4));
    EXPECT_EQ(s.profile_to_save(), Profile::AdobeRGB);
    s.set_preview(image(5), Profile::sRGB);
    EXPECT_EQ(s.profile_to_save(), Profile::AdobeRGB);
    s.clear();
    EXPECT_EQ(s.profile_to_save(), std::nullopt);
}

TEST(ImageSession, ARunStaysCurrentUntilATargetLoadAClearOrALaterRunsNotice) {
    struct Case {
        const char* what;
        void (*meanwhile)(ImageSession&, RunTicket later);
        bool current;
    };
    const Case cases[] = {
        {"nothing", [](ImageSession&, RunTicket) {}, true},
        {"a reference load", [](ImageSession& s, RunTicket) { s.load_reference(image(9)); }, true},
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
        const RunTicket first = s.start_run();
        const RunTicket later = s.start_run();
        c.meanwhile(s, later);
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
    const RunTicket after_load = (s.load_target(image(2)), s.start_run());
    EXPECT_FALSE(s.is_current(later));
    EXPECT_TRUE(s.is_current(after_load));
    EXPECT_THROW(s.set_full_result(later, image(3)), std::logic_error);
    EXPECT_TRUE(s.full_res_result().empty());
}

}  // namespace
}  // namespace lumarix
