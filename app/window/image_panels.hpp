#pragma once
// The two image panels of the main window. Each shows an image fitted into the
// fitting box (display_fit.hpp), made afresh from the stored image at every
// display; the target panel remembers what it shows, so that holding the mouse
// button on it can show the target as loaded and then put it back.

#include <QLabel>
#include <QSize>

#include "colour/rgb_image.hpp"

namespace lumarix {

// The fitting box before the main window has been shown at any size.
inline constexpr QSize kInitialPreviewBox{650, 600};

// The fitting box for a main window of `window` size.
QSize preview_box_for(QSize window);

class ImagePanels {
  public:
    ImagePanels(QLabel& reference, QLabel& target);

    QSize box() const { return box_; }
    // Later displays fit into `box`; what is shown stays until it is shown again.
    void set_box(QSize box) { box_ = box; }

    void show_reference(const RgbImage& image);
    void show_target(const RgbImage& image);
    // Empties a panel: nothing but its background.
    void blank_reference();
    void blank_target();
    // What the target panel shows, at full size; empty when it is blank.
    const RgbImage& target_shown() const { return target_shown_; }

    // While the button is held on the target panel it shows `loaded` when it
    // showed a result of it; anything else leaves the panel as it is.
    void begin_compare(const RgbImage& loaded);
    void end_compare();

  private:
    void blank(QLabel& panel);

    QLabel& reference_;
    QLabel& target_;
    QSize box_ = kInitialPreviewBox;
    RgbImage target_shown_;
    bool comparing_ = false;
};

}  // namespace lumarix
