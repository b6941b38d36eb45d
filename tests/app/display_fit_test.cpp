/*
 * Checks how an image is scaled for a panel. The size is worked out first, then the pixels are
 * compared with the same OpenCV resize done by hand, and last a label is read back after its
 * source image is gone. Test images take rows before columns, while QSize and cv::Size take the
 * width first.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPixmap>
#include <opencv2/imgproc.hpp>

#include "app/window/display_fit.hpp"
#include "support/test_images.hpp"

namespace lumarix {
namespace {

TEST(DisplayFit, ReducesToTheBoxKeepsAHundredPixelsASideAndEnlargesSmallOnesByWholeNumbers) {
    struct Case {
        QSize image, box, shown;
    };
    // The sizes fit 92% of the box, rounded down: 670 x 590 leaves 616 x 542. So 80 x 60 grows by
    // 7 (616 / 80 = 7.7), 309 x 200 stays as it is (616 / 309 is below 2), and 6000 x 100 keeps
    // its 100 rows instead of shrinking to 10.
    const Case cases[] = {
        {{1000, 750}, {670, 590}, {616, 462}},  {{750, 1000}, {670, 590}, {407, 542}},
        {{616, 543}, {670, 590}, {615, 542}},   {{616, 400}, {670, 590}, {616, 400}},
        {{500, 400}, {670, 590}, {500, 400}},   {{80, 60}, {670, 590}, {560, 420}},
        {{6000, 100}, {670, 590}, {616, 100}},  {{100, 6000}, {670, 590}, {100, 542}},
        {{8000, 6000}, {520, 390}, {478, 358}}, {{1, 1}, {400, 300}, {276, 276}},
        {{64, 64}, {670, 590}, {512, 512}},     {{300, 200}, {670, 590}, {600, 400}},
        {{308, 200}, {670, 590}, {616, 400}},   {{309, 200}, {670, 590}, {309, 200}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(displayed_size(c.image, c.box), c.shown)
            << c.image.width() << "x" << c.image.height() << " in " << c.box.width() << "x"
            << c.box.height();
    }
}

TEST(DisplayFit, AReducedImageIsAreaAveragedASmallOneEnlargedInBlocksAndAFittingOneAsItIs) {
    const RgbImage image = test::veined_rgb(750, 1000, 2);
    cv::Mat expected;
    cv::resize(image.mat(), expected, cv::Size(616, 462), 0, 0, cv::INTER_AREA);
    EXPECT_TRUE(fitted_for_display(image, {670, 590}) == RgbImage::adopt(std::move(expected)));
    const RgbImage small = test::veined_rgb(60, 80, 3);
    cv::Mat blocks;
    cv::resize(small.mat(), blocks, cv::Size(560, 420), 0, 0, cv::INTER_NEAREST_EXACT);
    EXPECT_TRUE(fitted_for_display(small, {670, 590}) == RgbImage::adopt(std::move(blocks)));
    const RgbImage fitting = test::veined_rgb(400, 500, 4);
    EXPECT_TRUE(fitted_for_display(fitting, {670, 590}) == fitting);
}

TEST(DisplayFit, ThePanelKeepsItsOwnCopyOfThePicture) {
    QLabel panel;
    QImage shown;
    {
        const RgbImage image = test::veined_rgb(750, 1000, 4);
        show_fitted(panel, image, {670, 590});
        cv::Mat expected;
        cv::resize(image.mat(), expected, cv::Size(616, 462), 0, 0, cv::INTER_AREA);
        // This QImage only borrows the matrix's pixels, so it is copied before the matrix goes out
        // of scope.
        shown = QImage(expected.data, expected.cols, expected.rows,
                       static_cast<qsizetype>(expected.step), QImage::Format_RGB888)
                    .copy();
    }  // the image and its fitted copy are gone; the panel still shows the picture
    // QImages of different formats compare unequal, and the pixmap may hold another one.
    const QImage held = panel.pixmap().toImage().convertToFormat(QImage::Format_RGB888);
    EXPECT_EQ(held.size(), QSize(616, 462));
    EXPECT_EQ(held, shown);
}

}  // namespace
}  // namespace lumarix
