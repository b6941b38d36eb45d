#pragma once
// A button drawn by the application theme, in the default style or in one of
// the named styles ("Success", "Warning", "Danger", "Reset").

#include <QPushButton>

namespace lumarix {

class ThemedButton : public QPushButton {
    Q_OBJECT

  public:
    explicit ThemedButton(const QString& text, const QString& style_name = {},
                          QWidget* parent = nullptr);

    void set_style_name(const QString& style_name);
};

// The dynamic property that the theme's rules select the named styles by.
inline constexpr const char* kButtonStyleProperty = "buttonStyle";

}  // namespace lumarix
