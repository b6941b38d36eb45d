#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>

#include "app/window/display_fit.hpp"
#include "app/window/image_panels.hpp"
#include "support/test_images.hpp"

namespace lumarix {
namespace {

QImage picture_of(const QLabel& panel) {
    return panel.pixmap().toImage().convertToFormat(QImage::Format_RGB888);
}

QImage fitted(const RgbImage& image, QSize box) {
    const RgbImage f = fitted_for_display(image, box);
    return QImage(f.mat().data, f.cols(), f.rows(), static_cast<qsizetype>(f.mat().step),
                  QImage::Format_RGB888)
        .copy();
}

class Panels : public ::testing::Test {
  protected:
    void SetUp() override {
        for (ImagePanel* panel : {&reference, &target}) {
            panel->resize(720, 540);
            panel->show();  // a hidden widget hears of its resizes only once shown
        }
    }
    ImagePanel reference, target;
    ImagePanels panels{reference, target};
    const RgbImage loaded = test::veined_rgb(700, 900, 1);
    const RgbImage result = test::veined_rgb(700, 900, 2);
};

TEST_F(Panels, ShowEachImageFittedIntoItsOwnPanelAndFitItAfreshWhenThePanelChangesSize) {
    panels.show_reference(loaded);
    panels.show_target(result);
    EXPECT_EQ(picture_of(reference), fitted(loaded, {720, 540}));
    EXPECT_EQ(picture_of(target), fitted(result, {720, 540}));
    target.resize(300, 500);  // the target panel alone
    EXPECT_EQ(picture_of(target), fitted(result, {300, 500}));
    EXPECT_EQ(picture_of(reference), fitted(loaded, {720, 540}));
    EXPECT_TRUE(target.rect().contains(target.picture_rect()));
    EXPECT_EQ(target.picture_rect().center(), target.rect().center());
    EXPECT_TRUE(panels.target_shown() == result);
    EXPECT_TRUE(panels.reference_shown() == loaded);
    panels.blank_target();
    target.resize(400, 400);
    EXPECT_TRUE(target.pixmap().isNull());  // nothing is fitted into a blank panel
    EXPECT_TRUE(panels.target_shown().empty());
    EXPECT_FALSE(reference.pixmap().isNull());
    // The picture never changes the room the panel asks for.
    EXPECT_EQ(reference.sizeHint(), kPanelSizeHint);
    EXPECT_EQ(reference.minimumSizeHint(), kPanelMinimumSize);
}

TEST_F(Panels, ComparingShowsTheLoadedTargetOnlyOverAResultOfIt) {
    const QSize box{720, 540};
    panels.show_target(loaded);  // the target itself: nothing to compare with
    panels.begin_compare(loaded);
    panels.end_compare();
    EXPECT_EQ(picture_of(target), fitted(loaded, box));

    panels.show_target(result);
    panels.begin_compare(loaded);
    EXPECT_EQ(picture_of(target), fitted(loaded, box));
    target.resize(500, 500);  // a resize while held keeps the compared image
    EXPECT_EQ(picture_of(target), fitted(loaded, {500, 500}));
    EXPECT_TRUE(panels.target_shown() == result);
    panels.end_compare();
    EXPECT_EQ(picture_of(target), fitted(result, {500, 500}));
    target.resize(box);

    // A result shown while the button is held stays when it is let go.
    const RgbImage later = test::veined_rgb(700, 900, 3);
    panels.begin_compare(loaded);
    panels.show_target(later);
    panels.end_compare();
    EXPECT_EQ(picture_of(target), fitted(later, box));

    panels.blank_target();
    panels.begin_compare(loaded);  // a blank panel stays blank
    EXPECT_TRUE(target.pixmap().isNull());
}

}  // namespace
}  // namespace lumarix
