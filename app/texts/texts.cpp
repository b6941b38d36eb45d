/*
 * Holds the main interface texts in two languages and provides the lookup that works on any
 * LanguageTable. At program start build_language_table asks for the processor count once, passes
 * it to both language functions and stores their lists in LANG, which stays constant from then on.
 * A lookup goes in two steps: lookup_text picks the language by its code, then TextMap::find scans
 * that language's entries for the key. When either step fails the key itself comes back, so a
 * caller gets no error and a mistyped key shows up as its own name in the interface.
 */
#include "app/texts/texts.hpp"

#include <algorithm>

#include "parallel/thread_limits.hpp"

namespace lumarix {

namespace {

// Some wording here affects behaviour. StatusLine::language_switched replaces a line containing
// "Load", matched with its case, by the ready message of the new language. "status_ready" and
// "status_cleared" contain the word, while "status_look_loaded" has only the lower-case "loaded"
// and does not count. Rewording a status text can therefore change whether it survives a language
// switch.
TextMap english(const std::string& cores) {
    // A placeholder such as "{:.1f}" is not a working format: fill_text puts in the string it is
    // given and leaves the rounding to the caller. For "status_processing" a grain of 3.66 has to
    // arrive already written as "3.7". Plain "{}" entries are also filled strictly by position, so
    // "status_ref_loaded_first_page" needs width, height and page count in that order.
    return TextMap({
        {"title", "Lumarix | AI Structure"},
        {"contacts", "\U0001F4E7 Contacts"},
        {"contacts_title", "Contact Information"},
        {"email", "Email:"},
        {"copy", "\U0001F4CB Copy Email"},
        {"close", "Close"},
        {"copied", "\u2705 Email copied to clipboard!"},
        {"ref_title", "Reference"},
        {"tgt_title", "Target (Interactive)"},
        {"btn_load_ref", "Load Reference"},
        {"btn_load_tgt", "Load Target"},
        {"settings", "Processing Settings"},
        {"profile", "Color Profile:"},
        {"grain", "Grain (Veins):"},
        {"structure", "AI Structure:"},
        {"format", "Export Format:"},
        {"bitdepth", "Bit Depth:"},
        {"jpeg_quality", "JPEG Quality:"},
        {"cores", "Cores: " + cores},
        {"btn_process", "PROCESS FULL RESOLUTION"},
        {"btn_save", "SAVE IMAGE"},
        {"btn_save_look", "Save Look..."},
        {"btn_load_look", "Load Look..."},
        {"btn_clear", "Clear All"},
        {"btn_reset", "Reset Defaults"},
        {"lang", "\U0001F1EC EN"},
        {"status_ready", "Load both textures. Use sliders for instant preview."},
        {"status_ref_loaded", "\u2705 Reference: {}\u00D7{} px"},
        {"status_tgt_loaded", "\u2705 Target: {}\u00D7{} px. Adjust sliders!"},
        {"status_ref_loaded_first_page", "\u2705 Reference: {}\u00D7{} px, the first of {} pages"},
        {"status_tgt_loaded_first_page",
         "\u2705 Target: {}\u00D7{} px, the first of {} pages. Adjust sliders!"},
        {"status_processing", "\u23F3 Preview... Grain: {:.1f} | Structure: {:.1f}"},
        {"status_preview_ready", "\u2705 Preview ready. Click 'PROCESS' for full resolution."},
        {"status_full_ready", "\u2705 Done! Full resolution ready. You can save now."},
        {"status_saving", "\U0001F4BE Saving..."},
        {"status_saved", "\u2705 Saved: {}"},
        {"status_saved_without_alpha",
         "\u2705 Saved: {}, without its transparency: {} files cannot hold alpha"},
        {"status_full_stale",
         "\u26A0 Full resolution done, but the settings changed meanwhile: it is out of date."},
        {"status_not_saved",
         "\u274C Not saved: the images or settings changed while the full resolution was made. "
         "Save again to save what is shown."},
        {"status_cleared", "\U0001F5D1 Cleared. Load new textures."},
        {"status_reset", "\U0001F504 Settings reset to defaults."},
        {"error_preview", "\u274C Preview error: {}"},
        {"error_save", "\u274C Save error: {}"},
        {"error_generic", "\u274C Error: {}"},
        {"status_look_saved", "\u2705 Look saved: {}"},
        {"status_look_loaded",
         "\u2705 Look {} stands for the reference; its settings are applied."},
        {"error_look", "\u274C Look not loaded or saved: {}"},
        {"filetypes", "Images"},
        {"looktypes", "Lumarix looks"},
        {"ext_png", "PNG (Lossless)"},
        {"ext_jpg", "JPEG (Compressed)"},
        {"ext_tif", "TIFF (Lossless)"},
        {"ext_tga", "TGA (Truevision)"},
        {"ext_bmp", "BMP (Bitmap)"},
        {"bit_8", "8-bit"},
        {"bit_16", "16-bit"},
        {"profile_srgb", "sRGB IEC61966-2.1"},
        {"profile_adobe", "Adobe RGB (1998)"},
        {"profile_prophoto", "ProPhoto RGB"},
        {"tileable", "Tileable edges"},
        {"strength", "Strength:"},
        {"channels", "Channels:"},
        {"method", "Method:"},
        {"gamut", "Out of gamut:"},
        {"channels_all", "All"},
        {"channels_lightness", "Lightness only"},
        {"channels_colour", "Colour only"},
        {"method_mean", "Mean and deviation"},
        {"method_histogram", "Histogram"},
        {"method_linear", "Linear (MKL)"},
        {"gamut_clip", "Clip"},
        {"gamut_fit", "Fit"},
        {"caption_loaded", "shown as loaded"},
        {"caption_preview", "preview {}\u00D7{} px"},
        {"caption_full", "full resolution {}\u00D7{} px"},
        {"caption_stale", "full result {}\u00D7{} px out of date"},
        {"caption_look", "look of {} px"},
        {"profile_untagged", "Colour profile: untagged, read as {}"},
        {"profile_same", "Colour profile: {}, the same as {}"},
        {"profile_converted", "Colour profile: {}, converted into {}"},
        {"profile_ignored", "Colour profile: {} ignored ({}), read as {}"},
        {"profile_look", "Statistics taken in {}"},
        {"warn_profile_lost",
         "\u26A0 {} files cannot carry a colour profile: a {} result saved in one will be shown "
         "as sRGB. PNG, JPEG and TIFF carry it."},
        {"warn_alpha_lost",
         "\u26A0 {} files cannot hold alpha: the target's transparency will be dropped when "
         "saved. PNG, TIFF and TGA keep it."},
    });
}

// Repeats the key set of english(), with the placeholders of each pattern in the same order,
// because callers pass one list of values whatever the language. In "warn_profile_lost" the file
// format comes before the profile in both. The word that language_switched looks for here is
// "Готово" with a capital: "status_full_ready" has it, whereas "status_preview_ready" says
// "готово" and does not match.
TextMap russian(const std::string& cores) {
    return TextMap({
        {"title", "Lumarix | AI Structure"},
        {"contacts", "\U0001F4E7 Контакты"},
        {"contacts_title", "Контактная информация"},
        {"email", "Email:"},
        {"copy", "\U0001F4CB Копировать Email"},
        {"close", "Закрыть"},
        {"copied", "\u2705 Email скопирован в буфер обмена!"},
        {"ref_title", "Эталон"},
        {"tgt_title", "Цель (Интерактивно)"},
        {"btn_load_ref", "Загрузить эталон"},
        {"btn_load_tgt", "Загрузить цель"},
        {"settings", "Настройки обработки"},
        {"profile", "Цветовой профиль:"},
        {"grain", "Прожилки:"},
        {"structure", "AI Структура:"},
        {"format", "Формат экспорта:"},
        {"bitdepth", "Битность:"},
        {"jpeg_quality", "Качество JPEG:"},
        {"cores", "Ядра: " + cores},
        {"btn_process", "ОБРАБОТАТЬ В ПОЛНОМ РАЗРЕШЕНИИ"},
        {"btn_save", "СОХРАНИТЬ"},
        {"btn_save_look", "Сохранить стиль..."},
        {"btn_load_look", "Загрузить стиль..."},
        {"btn_clear", "Очистить вс\u0451"},
        {"btn_reset", "Сброс настроек"},
        {"lang", "\U0001F1F7 RU"},
        {"status_ready", "Загрузите обе текстуры. Двигайте слайдеры для превью."},
        {"status_ref_loaded", "\u2705 Эталон: {}\u00D7{} px"},
        {"status_tgt_loaded", "\u2705 Цель: {}\u00D7{} px. Настройте параметры!"},
        {"status_ref_loaded_first_page", "\u2705 Эталон: {}\u00D7{} px, первая страница из {}"},
        {"status_tgt_loaded_first_page",
         "\u2705 Цель: {}\u00D7{} px, первая страница из {}. Настройте параметры!"},
        {"status_processing", "\u23F3 Превью... Прожилки: {:.1f} | Структура: {:.1f}"},
        {"status_preview_ready",
         "\u2705 Превью готово. Нажмите 'ОБРАБОТАТЬ' для полного разрешения."},
        {"status_full_ready", "\u2705 Готово! Полное разрешение. Можно сохранять."},
        {"status_saving", "\U0001F4BE Сохранение..."},
        {"status_saved", "\u2705 Сохранено: {}"},
        {"status_saved_without_alpha",
         "\u2705 Сохранено: {}, без прозрачности: файлы {} не хранят альфа-канал"},
        {"status_full_stale",
         "\u26A0 Полное разрешение готово, но настройки тем временем изменились: оно устарело."},
        {"status_not_saved",
         "\u274C Не сохранено: изображения или настройки изменились во время обработки. "
         "Сохраните ещё раз, чтобы сохранить то, что на экране."},
        {"status_cleared", "\U0001F5D1 Очищено. Загрузите новые текстуры."},
        {"status_reset", "\U0001F504 Настройки сброшены на значения по умолчанию."},
        {"error_preview", "\u274C Ошибка превью: {}"},
        {"error_save", "\u274C Ошибка сохранения: {}"},
        {"error_generic", "\u274C Ошибка: {}"},
        {"status_look_saved", "\u2705 Стиль сохран\u0451н: {}"},
        {"status_look_loaded", "\u2705 Стиль {} заменяет эталон; его настройки применены."},
        {"error_look", "\u274C Стиль не загружен и не сохран\u0451н: {}"},
        {"filetypes", "Изображения"},
        {"looktypes", "Стили Lumarix"},
        {"ext_png", "PNG (Lossless)"},
        {"ext_jpg", "JPEG (Сжатие)"},
        {"ext_tif", "TIFF (Lossless)"},
        {"ext_tga", "TGA (Truevision)"},
        {"ext_bmp", "BMP (Bitmap)"},
        {"bit_8", "8-bit"},
        {"bit_16", "16-bit"},
        {"profile_srgb", "sRGB IEC61966-2.1"},
        {"profile_adobe", "Adobe RGB (1998)"},
        {"profile_prophoto", "ProPhoto RGB"},
        {"tileable", "Бесшовные края"},
        {"strength", "Сила:"},
        {"channels", "Каналы:"},
        {"method", "Метод:"},
        {"gamut", "Вне охвата:"},
        {"channels_all", "Все"},
        {"channels_lightness", "Только яркость"},
        {"channels_colour", "Только цвет"},
        {"method_mean", "Среднее и отклонение"},
        {"method_histogram", "Гистограмма"},
        {"method_linear", "Линейный (MKL)"},
        {"gamut_clip", "Обрезать"},
        {"gamut_fit", "Подогнать"},
        {"caption_loaded", "показана как загружена"},
        {"caption_preview", "превью {}\u00D7{} px"},
        {"caption_full", "полное разрешение {}\u00D7{} px"},
        {"caption_stale", "полный результат {}\u00D7{} px устарел"},
        {"caption_look", "стиль по {} px"},
        {"profile_untagged", "Цветовой профиль: не указан, прочитано как {}"},
        {"profile_same", "Цветовой профиль: {}, совпадает с {}"},
        {"profile_converted", "Цветовой профиль: {}, преобразовано в {}"},
        {"profile_ignored", "Цветовой профиль: {} пропущен ({}), прочитано как {}"},
        {"profile_look", "Статистика снята в {}"},
        {"warn_profile_lost",
         "\u26A0 Файлы {} не хранят цветовой профиль: результат в {}, сохранённый в таком файле, "
         "будет показан как sRGB. PNG, JPEG и TIFF его хранят."},
        {"warn_alpha_lost",
         "\u26A0 Файлы {} не хранят альфа-канал: прозрачность цели при сохранении будет "
         "потеряна. PNG, TIFF и TGA её сохраняют."},
    });
}

// Runs during static initialisation, before main, so whatever it calls must not depend on globals
// of other source files that may not be built yet.
LanguageTable build_language_table() {
    // Taken once and shared, so both languages show the same number: with 8 logical processors the
    // entries read "Cores: 8" and "Ядра: 8". The digits become part of the stored text, and a
    // later change in the processor count does not reach it.
    const std::string cores = std::to_string(logical_processor_count());
    LanguageTable table;
    // Each language function only reads the count while building its list and keeps its own joined
    // copy, so the local string may go away when this function returns.
    table.emplace("en", english(cores));
    table.emplace("ru", russian(cores));
    return table;
}

}  // namespace

// Gets its external linkage from the extern declaration in texts.hpp. Being const and alive until
// the program ends, it lets pointers returned by TextMap::find stay usable for as long as normal
// code runs.
const LanguageTable LANG = build_language_table();

// Scans the entries from the front and compares whole keys, case included. If a key were listed
// twice, the first entry would win and the second would never be found. The cost grows with the
// table's length, which is fine for interface texts but not for a tight loop.
const std::string* TextMap::find(std::string_view key) const {
    // Comparing a stored string with a string_view needs no temporary string, and capturing the
    // view copies no characters.
    const auto it = std::find_if(entries_.begin(), entries_.end(),
                                 [key](const TextEntry& e) { return e.key == key; });
    // The result points into this map's own storage, so it must not be kept longer than the
    // TextMap itself. An entry with an empty text still gives a non-null pointer, which keeps it
    // distinct from an absent key.
    return it == entries_.end() ? nullptr : &it->text;
}

// Returns a string of its own in every case, so the result depends on neither the table nor the
// caller's key staying alive. With LANG, "ru" and "close" give "Закрыть", while "de" and "close"
// give "close", because an unknown language is not replaced by English.
std::string lookup_text(const LanguageTable& table, std::string_view lang_code,
                        std::string_view key) {
    // The table's std::less<> comparator lets find take the string_view directly; with the default
    // comparator this call would not compile.
    const auto language = table.find(lang_code);
    // Has to come before the next step, since the end iterator must not be dereferenced.
    if (language == table.end()) return std::string(key);
    const std::string* text = language->second.find(key);
    // Tests the pointer and not the text, so an entry that is deliberately empty is returned empty
    // instead of being replaced by its key.
    return text ? *text : std::string(key);
}

}  // namespace lumarix
