#include "app/texts/hint_texts.hpp"

namespace lumarix {

namespace {

TextMap english() {
    return TextMap({
        {"tip_compare", "Hold the mouse button down here to see the target as it was loaded"},
        {"tip_shortcut", "Shortcut: {}"},
        {"drop_several", "\u274C Drop one image file at a time."},
        {"drop_not_file", "\u274C Only an image file on this computer can be dropped here."},
        {"tip_saves_full", "Saves the full-resolution result ({}\u00D7{} px): {}."},
        {"tip_saves_after_run",
         "Makes the full-resolution result ({}\u00D7{} px) first, then saves it: {}."},
        {"tip_settings", "{}, grain {}, structure {}"},
    });
}

TextMap russian() {
    return TextMap({
        {"tip_compare", "Удерживайте кнопку мыши, чтобы увидеть цель такой, какой она загружена"},
        {"tip_shortcut", "Сочетание клавиш: {}"},
        {"drop_several", "\u274C Перетаскивайте по одному файлу изображения."},
        {"drop_not_file",
         "\u274C Сюда можно перетащить только файл изображения с этого компьютера."},
        {"tip_saves_full", "Сохраняет результат в полном разрешении ({}\u00D7{} px): {}."},
        {"tip_saves_after_run",
         "Сначала обрабатывает в полном разрешении ({}\u00D7{} px), затем сохраняет: {}."},
        {"tip_settings", "{}, прожилки {}, структура {}"},
    });
}

}  // namespace

const LanguageTable HINTS = [] {
    LanguageTable table;
    table.emplace("en", english());
    table.emplace("ru", russian());
    return table;
}();

}  // namespace lumarix
