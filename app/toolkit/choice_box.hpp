#pragma once
// A read-only drop-down: the user picks one of its choices and cannot type.
// The choices can be replaced at any time; choosing from code is silent.

#include <QComboBox>
#include <QStringList>

namespace lumarix {

class ChoiceBox : public QComboBox {
    Q_OBJECT

  public:
    // `width_chars`: the field's width in average characters of its font.
    explicit ChoiceBox(int width_chars, QWidget* parent = nullptr);

    // Replaces the choices and shows `shown` again when it is still among them.
    void set_choices(const QStringList& choices);
    // Shows `text`; a text that is not among the choices is shown all the same.
    void show_choice(const QString& text);
    QString shown() const;

  protected:
    // Draws the drop-down arrow as a small triangle in the text colour.
    void paintEvent(QPaintEvent* event) override;

  signals:
    // The user picked an entry.
    void chosen(const QString& text);
};

}  // namespace lumarix
