#pragma once
// The line beside an image panel that says in which colour profile its image
// is read: the profile its file carries (its description), or "untagged", and
// whether its pixels were converted into the working profile.

#include "app/texts/language.hpp"
#include "app/toolkit/elided_label.hpp"
#include "colour/icc_conversion.hpp"
#include "colour/profiles.hpp"

namespace lumarix {

// The text for an image read into `working` with `colour`.
QString profile_note(const InputColour& colour, Profile working, const TextLookup& t);

class ProfileLabel : public ElidedLabel {
    Q_OBJECT

  public:
    explicit ProfileLabel(QWidget* parent = nullptr) : ElidedLabel(parent) {}

    void show_colour(const InputColour& colour, Profile working, const TextLookup& t);
    // A look's statistics, taken in `profile`.
    void show_look(Profile profile, const TextLookup& t);
    void show_nothing();
};

}  // namespace lumarix
