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
    QLabel reference, target;
    ImagePanels panels{reference, target};
    const RgbImage loaded = test::veined_rgb(700, 900, 1);
    const RgbImage result = test::veined_rgb(700, 900, 2);
};

TEST_F(Panels, ShowEachImageFittedIntoTheBoxOfTheMoment) {
    EXPECT_EQ(panels.box(), kInitialPreviewBox);
    panels.show_reference(loaded);
    panels.set_box({520, 390});
    EXPECT_EQ(picture_of(reference), fitted(loaded, kInitialPreviewBox));  // until shown again
    panels.show_target(result);
    panels.show_reference(loaded);
    EXPECT_EQ(picture_of(reference), fitted(loaded, {520, 390}));
    EXPECT_EQ(picture_of(target), fitted(result, {520, 390}));
    EXPECT_TRUE(panels.target_shown() == result);
    panels.blank_target();
    EXPECT_TRUE(target.pixmap().isNull());
    EXPECT_TRUE(panels.target_shown().empty());
    EXPECT_FALSE(reference.pixmap().isNull());
}

TEST_F(Panels, ComparingShowsTheLoadedTargetOnlyOverAResultOfIt) {
    panels.show_target(loaded);  // the target itself: nothing to compare with
    panels.begin_compare(loaded);
    panels.end_compare();
    EXPECT_EQ(picture_of(target), fitted(loaded, kInitialPreviewBox));

    panels.show_target(result);
    panels.begin_compare(loaded);
    EXPECT_EQ(picture_of(target), fitted(loaded, kInitialPreviewBox));
    EXPECT_TRUE(panels.target_shown() == result);
    panels.end_compare();
    EXPECT_EQ(picture_of(target), fitted(result, kInitialPreviewBox));

    // A result shown while the button is held stays when it is let go.
    const RgbImage later = test::veined_rgb(700, 900, 3);
    panels.begin_compare(loaded);
    panels.show_target(later);
    panels.end_compare();
    EXPECT_EQ(picture_of(target), fitted(later, kInitialPreviewBox));

    panels.blank_target();
    panels.begin_compare(loaded);  // a blank panel stays blank
    EXPECT_TRUE(target.pixmap().isNull());
}

}  // namespace
}  // namespace lumarix
