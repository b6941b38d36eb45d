#pragma once
// The two image panels of the main window. Each shows an image fitted into the
// panel itself (display_fit.hpp), made afresh from the stored image at every
// display and whenever the panel changes size, so a picture is never larger
// than its panel. The target panel remembers what it shows, so that holding the
// mouse button on it can show the target as loaded and then put it back.

#include <QMetaObject>

#include "app/window/image_panel.hpp"
#include "colour/rgb_image.hpp"

namespace lumarix {

class ImagePanels {
  public:
    ImagePanels(ImagePanel& reference, ImagePanel& target);
    ~ImagePanels();
    ImagePanels(const ImagePanels&) = delete;
    ImagePanels& operator=(const ImagePanels&) = delete;

    void show_reference(const RgbImage& image);
    void show_target(const RgbImage& image);
    // Empties a panel: nothing but its background.
    void blank_reference();
    void blank_target();
    // What each panel shows, at full size; empty when it is blank.
    const RgbImage& reference_shown() const { return reference_shown_; }
    const RgbImage& target_shown() const { return target_shown_; }

    // While the button is held on the target panel it shows `loaded` when it
    // showed a result of it; anything else leaves the panel as it is.
    void begin_compare(const RgbImage& loaded);
    void end_compare();

  private:
    void blank(ImagePanel& panel);
    void refit_reference();
    void refit_target();

    ImagePanel& reference_;
    ImagePanel& target_;
    RgbImage reference_shown_;
    RgbImage target_shown_;
    RgbImage compared_;  // the target as loaded, while it is held up for comparison
    bool comparing_ = false;
    QMetaObject::Connection reference_resized_, target_resized_;
};

}  // namespace lumarix
