#pragma once
// A read-only drop-down: the user picks one of its choices and cannot type.
// Each entry is a text to show and the value it stands for (the item's data);
// code reads and writes the values, and the texts can be replaced at any time
// without changing which value is chosen. Choosing from code is silent.

#include <QComboBox>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace lumarix {

struct Choice {
    QString text;
    QVariant value;
};

class ChoiceBox : public QComboBox {
    Q_OBJECT

  public:
    // `width_chars`: the field's width in average characters of its font.
    explicit ChoiceBox(int width_chars, QWidget* parent = nullptr);

    // Replaces the entries. The chosen value stays chosen: its entry is shown when
    // it is still offered, and its last text without an entry when it is not.
    void set_choices(const QList<Choice>& choices);
    // Chooses the entry of `value`; a value without an entry is chosen all the same.
    void show_value(const QVariant& value);
    // The chosen value.
    QVariant value() const { return value_; }
    // The text shown in the field.
    QString shown() const;
    // Never narrower than its width in characters: a layout short of room does not
    // cut its text.
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    // Draws the drop-down arrow as a small triangle in the text colour.
    void paintEvent(QPaintEvent* event) override;

  signals:
    // The user picked the entry of `value`.
    void chosen(const QVariant& value);

  private:
    QVariant value_;
    QString value_text_;  // the text its entry had when it was last offered
};

}  // namespace lumarix
