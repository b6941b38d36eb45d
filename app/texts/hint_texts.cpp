/*
 * Builds the second text table, the one for tooltips, drag-and-drop messages, background steps and
 * the question about an unsaved result. Two local functions each make the full list of one
 * language, and HINTS joins the two lists under "en" and "ru" while the program starts. Nothing
 * changes the table afterwards, so readers share it without copying it. lookup_text searches it
 * just as it searches LANG, but the two tables do not see each other: a key added here is not
 * found through LANG. Texts with "{}" are patterns that still need their values before they are
 * shown.
 */
#include "app/texts/hint_texts.hpp"

namespace lumarix {

namespace {

// Placeholders carry no names, so their order in the text is a contract with the code that
// supplies the values. Filling "tip_reference_region_in" with 640, 480, 10 and 20 gives "reference
// statistics from 640×480 px at 10, 20". Adding, dropping or moving a "{}" means changing the
// supplied values and the Russian entry as well, since a placeholder without a value stays visible
// as it is.
TextMap english() {
    // Long texts are adjacent literals that the compiler joins with nothing between them, so a
    // piece has to end with its own space, as "or Space " does before "and drag". The comma
    // between key and text matters too: without it the two join into one long key with an empty
    // text, and that still compiles.
    return TextMap({
        {"tip_compare", "Hold the mouse button down here to see the target as it was loaded"},
        {"tip_zoom",
         "Wheel: zoom about the pointer; double-click: fit or 100%; middle button, or Space "
         "and drag: pan; Ctrl+0 fit, Ctrl+1 100%, Ctrl++ and Ctrl+- zoom"},
        {"view_preview", "preview, Process for full resolution"},
        {"view_before", "Loaded"},
        {"view_after", "Result"},
        {"view_split", "Split"},
        {"view_link", "Link"},
        {"tip_split",
         "Split view: the target as loaded left of the divider, the result right of it; drag "
         "the divider"},
        {"tip_link", "Zoom and pan both panels together, on the same part of each image"},
        {"tip_shortcut", "Shortcut: {}"},
        {"tip_save_look",
         "Saves the reference's look: its statistics for every method, the colour profile and "
         "the match settings shown, for lumarix-match --look or Load Look"},
        {"tip_load_look",
         "Loads a saved look in the reference's place: its statistics are matched and its "
         "settings applied; loading a reference image replaces it"},
        {"drop_several", "\u274C Drop one image file at a time."},
        {"drop_not_file", "\u274C Only an image file on this computer can be dropped here."},
        {"tip_saves_full", "Saves the full-resolution result ({}\u00D7{} px): {}."},
        {"tip_saves_after_run",
         "Makes the full-resolution result ({}\u00D7{} px) first, then saves it: {}."},
        {"tip_settings", "{}, grain {}, structure {}, strength {}, {}, {}, out of gamut: {}"},
        {"tip_reference_region_in", "reference statistics from {}\u00D7{} px at {}, {}"},
        {"tip_target_region_in", "target statistics from {}\u00D7{} px at {}, {}"},
        {"tip_strength",
         "How far each channel moves from the target's own value towards the matched one"},
        {"tip_channels", "Move all channels, the lightness alone or the colour alone"},
        {"tip_method",
         "Mean and deviation of each channel, each channel's whole distribution, or the linear "
         "map of the Lab covariances"},
        {"tip_gamut",
         "Clip matched colours the profile cannot hold, or fit the transfer so the clipped "
         "result reaches the reference's statistics"},
        {"tip_reference_region",
         "Drag a rectangle to take the reference's statistics from it; right-click or Esc "
         "takes them from the whole image again"},
        {"tip_target_region",
         "Drag a rectangle to take the target's statistics from it (the match still covers the "
         "whole target); right-click or Esc takes them from the whole image again"},
        // The steps that run in the background, and the question before a result is lost.
        {"step_loading", "Loading"},
        {"step_processing", "Processing"},
        {"step_saving", "Saving"},
        {"step_cancel", "Cancel"},
        // Neither says "Load": a language switch would take it for the ready message.
        {"status_loading", "\u23F3 Opening the image..."},
        {"status_load_cancelled", "Cancelled: the image was not opened."},
        {"status_run_cancelled", "Full processing cancelled."},
        {"status_save_cancelled", "Save cancelled: the file that was there is unchanged."},
        {"unsaved_title", "Unsaved result"},
        {"unsaved_close", "The full-resolution result has not been saved. Save it before closing?"},
        {"unsaved_clear",
         "The full-resolution result has not been saved. Save it before clearing everything?"},
        {"unsaved_save", "Save"},
        {"unsaved_discard", "Discard"},
        {"unsaved_cancel", "Cancel"},
    });
}

// Has the same keys as english(), and a new key belongs in both: a lookup does not fall back to
// the other language, so a key present in only one would appear on screen as its bare name in the
// other. A translation may reword freely around the placeholders but must keep their number and
// order. "tip_settings", for instance, takes seven values in the same sequence in both languages.
TextMap russian() {
    // The Cyrillic is written directly in the source, while symbols such as the cross mark are
    // escapes. Both end up in the same narrow strings, which TextEntry expects as UTF-8, so the
    // file has to be saved and compiled with that encoding.
    return TextMap({
        {"tip_compare", "Удерживайте кнопку мыши, чтобы увидеть цель такой, какой она загружена"},
        {"tip_zoom",
         "Колесо: масштаб у указателя; двойной щелчок: по размеру или 100%; средняя кнопка или "
         "Пробел с перетаскиванием: сдвиг; Ctrl+0 по размеру, Ctrl+1 100%, Ctrl++ и Ctrl+- "
         "масштаб"},
        {"view_preview", "превью, полное разрешение после обработки"},
        {"view_before", "Загружено"},
        {"view_after", "Результат"},
        {"view_split", "Разделить"},
        {"view_link", "Связать"},
        {"tip_split",
         "Разделённый вид: цель как загружена слева от разделителя, результат справа; "
         "разделитель можно перетаскивать"},
        {"tip_link",
         "Масштаб и сдвиг обеих панелей вместе, на одной и той же части каждого "
         "изображения"},
        {"tip_shortcut", "Сочетание клавиш: {}"},
        {"tip_save_look",
         "Сохраняет стиль эталона: его статистику для всех методов, цветовой профиль и "
         "показанные настройки, для lumarix-match --look или «Загрузить стиль»"},
        {"tip_load_look",
         "Загружает сохранённый стиль вместо эталона: сопоставление идёт с его статистикой, его "
         "настройки применяются; загрузка изображения эталона заменяет его"},
        {"drop_several", "\u274C Перетаскивайте по одному файлу изображения."},
        {"drop_not_file",
         "\u274C Сюда можно перетащить только файл изображения с этого компьютера."},
        {"tip_saves_full", "Сохраняет результат в полном разрешении ({}\u00D7{} px): {}."},
        {"tip_saves_after_run",
         "Сначала обрабатывает в полном разрешении ({}\u00D7{} px), затем сохраняет: {}."},
        {"tip_settings", "{}, прожилки {}, структура {}, сила {}, {}, {}, вне охвата: {}"},
        {"tip_reference_region_in", "статистика эталона из {}\u00D7{} px в точке {}, {}"},
        {"tip_target_region_in", "статистика цели из {}\u00D7{} px в точке {}, {}"},
        {"tip_strength",
         "Насколько каждый канал сдвигается от собственного значения цели к подобранному"},
        {"tip_channels", "Сдвигать все каналы, только яркость или только цвет"},
        {"tip_method",
         "Среднее и отклонение каждого канала, всё распределение каждого канала или линейное "
         "отображение ковариаций Lab"},
        {"tip_gamut",
         "Обрезать цвета, которые профиль не вмещает, или подогнать перенос, чтобы обрезанный "
         "результат достиг статистики эталона"},
        {"tip_reference_region",
         "Выделите прямоугольник, чтобы взять статистику эталона из него; правая кнопка или Esc "
         "снова берут её из всего изображения"},
        {"tip_target_region",
         "Выделите прямоугольник, чтобы взять статистику цели из него (подбор по-прежнему "
         "охватывает всю цель); правая кнопка или Esc снова берут её из всего изображения"},
        {"step_loading", "Загрузка"},
        {"step_processing", "Обработка"},
        {"step_saving", "Сохранение"},
        {"step_cancel", "Отмена"},
        {"status_loading", "\u23F3 Открытие изображения..."},
        {"status_load_cancelled", "Отменено: изображение не открыто."},
        {"status_run_cancelled", "Полная обработка отменена."},
        {"status_save_cancelled", "Сохранение отменено: прежний файл не изменён."},
        {"unsaved_title", "Несохранённый результат"},
        {"unsaved_close", "Результат в полном разрешении не сохранён. Сохранить перед закрытием?"},
        {"unsaved_clear", "Результат в полном разрешении не сохранён. Сохранить перед очисткой?"},
        {"unsaved_save", "Сохранить"},
        {"unsaved_discard", "Не сохранять"},
        {"unsaved_cancel", "Отмена"},
    });
}

}  // namespace

// A const at namespace scope is private to its source file unless an earlier declaration says
// extern. The included header supplies that declaration, and other files could not link to the
// table without it. Initialisation order between source files is not fixed, so code that runs
// while another file's globals are being built must not rely on this table being filled.
const LanguageTable HINTS = [] {
    LanguageTable table;
    // TextMap has no default constructor, so table["en"] = ... would not compile. emplace moves
    // the finished list into the map, where a braced list of pairs would copy it.
    table.emplace("en", english());
    // The code strings must match those Language holds, "en" and "ru", exactly. Under any other
    // spelling every Russian lookup would return its key.
    table.emplace("ru", russian());
    return table;
}();

}  // namespace lumarix
