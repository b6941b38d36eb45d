// App: saving the full-resolution result, or the preview while there is none.
#include <variant>

#include "app/app.hpp"
#include "app/setting_values.hpp"
#include "app/text_fill.hpp"

namespace lumarix {

namespace {
// Longest piece of a failure message, in characters, that goes into the status text.
constexpr int kSaveErrorCharacters = 80;
}  // namespace

// With no image to save, this returns before save_flow_ is asked and says nothing. An outcome that
// is neither Saved nor SaveFailed adds no message either.
void App::_save() {
    const RgbImage image = images.image_to_save();
    if (image.empty()) return;
    const SaveChoice choice{&format_record_of(settings.format_var.get()),
                            settings.bit_var.get() == kSixteenBits,
                            static_cast<double>(settings.quality_var.get())};
    const SaveOutcome outcome =
        save_flow_.save(image, choice, suggested_save_path(images.target_path(), *choice.record));
    if (const auto* saved = std::get_if<Saved>(&outcome)) {
        say("status_saved", {saved->file_name});
    } else if (const auto* failed = std::get_if<SaveFailed>(&outcome)) {
        // The message may be of any length, so it is cut to its first 80 characters.
        say("error_save",
            {first_characters(QString::fromStdString(failed->message), kSaveErrorCharacters)});
    }
}

}  // namespace lumarix
