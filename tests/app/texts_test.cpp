#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include <QList>
#include <QString>

#include "app/texts/texts.hpp"
#include "parallel/thread_limits.hpp"

namespace lumarix {
namespace {

std::vector<char32_t> code_points(const std::string& utf8) {
    std::vector<char32_t> points;
    for (char32_t c : QString::fromStdString(utf8).toUcs4()) points.push_back(c);
    return points;
}

const std::vector<std::string> kKeyOrder = {"title",
                                            "contacts",
                                            "contacts_title",
                                            "email",
                                            "copy",
                                            "close",
                                            "copied",
                                            "ref_title",
                                            "tgt_title",
                                            "btn_load_ref",
                                            "btn_load_tgt",
                                            "settings",
                                            "profile",
                                            "grain",
                                            "structure",
                                            "format",
                                            "bitdepth",
                                            "jpeg_quality",
                                            "cores",
                                            "btn_process",
                                            "btn_save",
                                            "btn_clear",
                                            "btn_reset",
                                            "lang",
                                            "status_ready",
                                            "status_ref_loaded",
                                            "status_tgt_loaded",
                                            "status_processing",
                                            "status_preview_ready",
                                            "status_full_ready",
                                            "status_saving",
                                            "status_saved",
                                            "status_cleared",
                                            "status_reset",
                                            "error_preview",
                                            "error_save",
                                            "error_generic",
                                            "filetypes",
                                            "ext_png",
                                            "ext_jpg",
                                            "ext_tif",
                                            "ext_tga",
                                            "ext_bmp",
                                            "bit_8",
                                            "bit_16",
                                            "profile_srgb",
                                            "profile_adobe",
                                            "profile_prophoto",
                                            "tileable"};

const std::set<std::string> kSharedKeys = {
    "title", "email",  "ext_png",      "ext_tif",       "ext_tga",         "ext_bmp",
    "bit_8", "bit_16", "profile_srgb", "profile_adobe", "profile_prophoto"};

TEST(TextTable, HasTwoLanguagesOfFortyNineKeysInTheSameOrder) {
    ASSERT_EQ(LANG.size(), 2u);
    for (const char* code : {"en", "ru"}) {
        SCOPED_TRACE(code);
        const TextMap& map = LANG.at(code);
        ASSERT_EQ(map.size(), 49u);
        std::vector<std::string> keys;
        for (const TextEntry& e : map.entries()) keys.push_back(e.key);
        EXPECT_EQ(keys, kKeyOrder);
    }
}

TEST(TextTable, ElevenTextsAreSharedAndTheOtherThirtyEightDiffer) {
    int shared = 0;
    int differing = 0;
    for (const std::string& key : kKeyOrder) {
        const std::string en = lookup_text(LANG, "en", key);
        const std::string ru = lookup_text(LANG, "ru", key);
        if (kSharedKeys.count(key)) {
            EXPECT_EQ(en, ru) << key;
            ++shared;
        } else {
            EXPECT_NE(en, ru) << key;
            ++differing;
        }
    }
    EXPECT_EQ(shared, 11);
    EXPECT_EQ(differing, 38);
}

struct Mark {
    const char* key;
    char32_t code_point;
};

TEST(TextTable, MarkedTextsStartWithOneCodePointAndOneSpace) {
    const std::vector<Mark> marks = {
        {"contacts", 0x1F4E7},
        {"copy", 0x1F4CB},
        {"copied", 0x2705},
        {"status_ref_loaded", 0x2705},
        {"status_tgt_loaded", 0x2705},
        {"status_preview_ready", 0x2705},
        {"status_full_ready", 0x2705},
        {"status_saved", 0x2705},
        {"status_processing", 0x23F3},
        {"status_saving", 0x1F4BE},
        {"status_cleared", 0x1F5D1},
        {"status_reset", 0x1F504},
        {"error_preview", 0x274C},
        {"error_save", 0x274C},
        {"error_generic", 0x274C},
    };
    for (const char* code : {"en", "ru"}) {
        for (const Mark& mark : marks) {
            SCOPED_TRACE(std::string(code) + " " + mark.key);
            const std::vector<char32_t> points = code_points(lookup_text(LANG, code, mark.key));
            ASSERT_GE(points.size(), 3u);
            EXPECT_EQ(points[0], mark.code_point);
            EXPECT_EQ(points[1], U' ');
            EXPECT_NE(points[2], U' ');
        }
    }
}

TEST(TextTable, NoTextCarriesSelectorsJoinersEllipsesOrCurlyQuotes) {
    const std::set<char32_t> banned = {0xFE0F, 0x200D, 0x2026, 0x2018, 0x2019};
    for (const auto& [code, map] : LANG) {
        for (const TextEntry& e : map.entries()) {
            for (char32_t c : code_points(e.text)) {
                EXPECT_EQ(banned.count(c), 0u)
                    << code << " " << e.key << " U+" << std::hex << static_cast<unsigned>(c);
            }
        }
    }
}

TEST(TextTable, LanguageButtonTextsAreFourCodePoints) {
    EXPECT_EQ(code_points(lookup_text(LANG, "en", "lang")),
              (std::vector<char32_t>{0x1F1EC, U' ', U'E', U'N'}));
    EXPECT_EQ(code_points(lookup_text(LANG, "ru", "lang")),
              (std::vector<char32_t>{0x1F1F7, U' ', U'R', U'U'}));
}

TEST(TextTable, TextsAreWrittenCharacterForCharacter) {
    struct Case {
        const char* code;
        const char* key;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"en", "title", "Lumarix | AI Structure"},
        {"ru", "title", "Lumarix | AI Structure"},
        {"ru", "btn_clear", "\u041E\u0447\u0438\u0441\u0442\u0438\u0442\u044C \u0432\u0441\u0451"},
        {"en", "status_processing", "\u23F3 Preview... Grain: {:.1f} | Structure: {:.1f}"},
        {"ru", "status_processing",
         "\u23F3 \u041F\u0440\u0435\u0432\u044C\u044E... \u041F\u0440\u043E\u0436\u0438\u043B"
         "\u043A\u0438: {:.1f} | \u0421\u0442\u0440\u0443\u043A\u0442\u0443\u0440\u0430: {:.1f}"},
        {"en", "status_saving", "\U0001F4BE Saving..."},
        {"en", "status_preview_ready",
         "\u2705 Preview ready. Click 'PROCESS' for full resolution."},
        {"en", "status_ref_loaded", "\u2705 Reference: {}\u00D7{} px"},
        {"en", "status_tgt_loaded", "\u2705 Target: {}\u00D7{} px. Adjust sliders!"},
        {"en", "status_ready", "Load both textures. Use sliders for instant preview."},
        {"en", "status_cleared", "\U0001F5D1 Cleared. Load new textures."},
        {"en", "status_reset", "\U0001F504 Settings reset to defaults."},
        {"ru", "ext_jpg", "JPEG (\u0421\u0436\u0430\u0442\u0438\u0435)"},
        {"en", "profile_srgb", "sRGB IEC61966-2.1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lookup_text(LANG, c.code, c.key), c.text) << c.code << " " << c.key;
    }
}

TEST(TextTable, RussianQuotesAroundProcessArePlainApostrophes) {
    const std::vector<char32_t> points =
        code_points(lookup_text(LANG, "ru", "status_preview_ready"));
    const std::u32string text(points.begin(), points.end());
    EXPECT_NE(text.find(U"'\u041E\u0411\u0420\u0410\u0411\u041E\u0422\u0410\u0422\u042C'"),
              std::u32string::npos);
}

TEST(TextTable, CoresCarriesTheProcessorCount) {
    const std::string count = std::to_string(logical_processor_count());
    EXPECT_EQ(lookup_text(LANG, "en", "cores"), "Cores: " + count);
    EXPECT_EQ(lookup_text(LANG, "ru", "cores"), "\u042F\u0434\u0440\u0430: " + count);
}

TEST(TextTable, UnknownKeyOrLanguageAnswersTheKeyItself) {
    for (const char* code : {"en", "ru", "de"}) {
        EXPECT_EQ(lookup_text(LANG, code, "no_such_key"), "no_such_key") << code;
    }
    EXPECT_EQ(lookup_text(LANG, "de", "title"), "title");
    EXPECT_EQ(lookup_text(LANG, "en", ""), "");
}

}  // namespace
}  // namespace lumarix
