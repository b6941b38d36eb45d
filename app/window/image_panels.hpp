#pragma once
// The two image panels of the main window. Each shows an image fitted into the
// panel itself (display_fit.hpp) or zoomed (image_panel.hpp). The target panel
// remembers what it shows, so that holding the mouse button on it can show the
// target as loaded and then put it back, and it offers the split view (the
// target as loaded beside the result). The views can be linked: zooming or
// panning one shows the same part, by relative position, on the other, and a
// new image of another size on one shows the part the other shows.

#include <QMetaObject>
#include <QToolButton>

#include "app/window/image_panel.hpp"
#include "colour/rgb_image.hpp"

namespace lumarix {

// How the target panel shows a result of the target.
struct TargetShowing {
    QSize full;            // the full-resolution size it is measured in; its own when empty
    bool preview = false;  // it is a working-size preview
    RgbImage loaded;       // the target as loaded, for the split view; none without one
};

struct PanelsTexts {
    PanelTexts panel;
    QString split, split_tip, link, link_tip;
};

class ImagePanels {
  public:
    ImagePanels(ImagePanel& reference, ImagePanel& target);
    ~ImagePanels();
    ImagePanels(const ImagePanels&) = delete;
    ImagePanels& operator=(const ImagePanels&) = delete;

    void show_reference(const RgbImage& image);
    void show_target(const RgbImage& image, const TargetShowing& how = {});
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

    // The zoom keys: on the panel under the pointer, else the one with the
    // keyboard, else the target's.
    void zoom(ZoomCommand command);
    QToolButton& split_toggle() { return *split_toggle_; }
    QToolButton& link_toggle() { return *link_toggle_; }
    void set_texts(const PanelsTexts& texts);

  private:
    void blank(ImagePanel& panel);
    void refit_target();
    void follow(ImagePanel& from, ImagePanel& to);

    ImagePanel& reference_;
    ImagePanel& target_;
    RgbImage reference_shown_;
    RgbImage target_shown_;
    TargetShowing target_how_;
    RgbImage compared_;  // the target as loaded, while it is held up for comparison
    bool comparing_ = false;
    QToolButton* split_toggle_ = nullptr;
    QToolButton* link_toggle_ = nullptr;
    QMetaObject::Connection reference_moved_, target_moved_;
};

}  // namespace lumarix
