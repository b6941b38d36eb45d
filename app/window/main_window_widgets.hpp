#pragma once
// The widgets of the main window that the controller reaches after building it.
// The main window owns them all.

#include <QCheckBox>
#include <QFrame>
#include <QLabel>

#include "app/toolkit/choice_box.hpp"
#include "app/toolkit/elided_label.hpp"
#include "app/toolkit/framed_group.hpp"
#include "app/toolkit/themed_button.hpp"
#include "app/toolkit/value_slider.hpp"
#include "app/window/image_panel.hpp"
#include "app/window/profile_label.hpp"

namespace lumarix {

struct MainWindowWidgets {
    ThemedButton* lang_btn = nullptr;
    ImagePanel* src_panel = nullptr;
    ImagePanel* tgt_panel = nullptr;
    // Under each panel: the file's name and what the panel shows.
    ElidedLabel* src_caption = nullptr;
    ElidedLabel* tgt_caption = nullptr;
    // Under each caption: the colour profile its image was read in.
    ProfileLabel* src_profile = nullptr;
    ProfileLabel* tgt_profile = nullptr;
    ThemedButton* btn_load_src = nullptr;
    ThemedButton* btn_load_tgt = nullptr;
    ChoiceBox* cs_combo = nullptr;
    ValueSlider* grain_slider = nullptr;
    QLabel* grain_lbl = nullptr;
    ValueSlider* structure_slider = nullptr;
    QLabel* structure_lbl = nullptr;
    ChoiceBox* format_combo = nullptr;
    ChoiceBox* bit_combo = nullptr;
    QFrame* quality_frame = nullptr;
    ValueSlider* quality_scale = nullptr;
    QLabel* quality_lbl = nullptr;
    QCheckBox* tileable_check = nullptr;
    ValueSlider* strength_slider = nullptr;
    QLabel* strength_lbl = nullptr;
    ChoiceBox* channels_combo = nullptr;
    ChoiceBox* method_combo = nullptr;
    ChoiceBox* gamut_combo = nullptr;
    ThemedButton* proc_btn = nullptr;
    ThemedButton* save_btn = nullptr;
    ThemedButton* load_look_btn = nullptr;
    ThemedButton* save_look_btn = nullptr;
    ThemedButton* clear_btn = nullptr;
    ThemedButton* reset_btn = nullptr;
    QLabel* status_lbl = nullptr;
};

}  // namespace lumarix
