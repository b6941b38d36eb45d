/*
 * Compares the FORMATS table with a copy written out here, then checks how lookup_format gets from
 * a label to a record of that table. Position ties the two together: the place of a label in its
 * FormatLabels selects the row at the same place in FORMATS, so the order of the rows matters as
 * much as their contents. A text that is no label of the language is tried as a key, and one that
 * is neither throws.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "export/formats.hpp"

namespace lumarix {
namespace {

// One expected entry, its key and record side by side. The views point at string literals, so they
// stay valid for the whole test.
struct Row {
    std::string_view key;
    std::string_view ext;
    FileType type;
    std::vector<std::pair<std::string_view, std::string_view>> filter;
    bool supports_16bit;
    bool quality_setting;
};

TEST(Formats, TableHoldsTheFiveRecordsInOrder) {
    const std::vector<Row> expected = {
        {"PNG (Lossless)", ".png", FileType::PNG, {{"PNG", "*.png"}}, true, false},
        {"JPEG (Compressed)",
         ".jpg",
         FileType::JPEG,
         {{"JPEG", "*.jpg"}, {"JPEG", "*.jpeg"}},
         false,
         true},
        {"TIFF (Lossless)",
         ".tif",
         FileType::TIFF,
         {{"TIFF", "*.tif"}, {"TIFF", "*.tiff"}},
         true,
         false},
        {"TGA (Truevision)", ".tga", FileType::TGA, {{"TGA", "*.tga"}}, false, false},
        {"BMP (Bitmap)", ".bmp", FileType::BMP, {{"BMP", "*.bmp"}}, false, false},
    };
    // Fatal on a mismatch, because the loop indexes FORMATS by the length of the expected list.
    ASSERT_EQ(FORMATS.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(std::string(expected[i].key));
        const FormatRecord& r = FORMATS[i].record;
        EXPECT_EQ(FORMATS[i].key, expected[i].key);
        EXPECT_EQ(r.ext, expected[i].ext);
        EXPECT_EQ(r.type, expected[i].type);
        ASSERT_EQ(r.filter.size(), expected[i].filter.size());
        for (std::size_t f = 0; f < r.filter.size(); ++f) {
            EXPECT_EQ(r.filter[f].label, expected[i].filter[f].first);
            EXPECT_EQ(r.filter[f].pattern, expected[i].filter[f].second);
        }
        EXPECT_EQ(r.supports_16bit, expected[i].supports_16bit);
        EXPECT_EQ(r.quality_setting, expected[i].quality_setting);
    }
}

TEST(Formats, TypeNames) {
    EXPECT_EQ(type_name(FileType::PNG), "PNG");
    EXPECT_EQ(type_name(FileType::JPEG), "JPEG");
    EXPECT_EQ(type_name(FileType::TIFF), "TIFF");
    EXPECT_EQ(type_name(FileType::TGA), "TGA");
    EXPECT_EQ(type_name(FileType::BMP), "BMP");
}

// The English labels are the keys; the Russian ones differ from them only for JPEG.
const FormatLabels kEnglish{kFormatPng, kFormatJpeg, kFormatTiff, kFormatTga, kFormatBmp};
const FormatLabels kRussian{"PNG (Lossless)", "JPEG (Сжатие)", "TIFF (Lossless)",
                            "TGA (Truevision)", "BMP (Bitmap)"};

TEST(FormatLookup, EachLabelOfALanguageResolvesToItsRow) {
    for (const FormatLabels* labels : {&kEnglish, &kRussian}) {
        for (std::size_t i = 0; i < FORMATS.size(); ++i) {
            // Comparing addresses asks for the table's own record, which an equal copy would not
            // satisfy.
            EXPECT_EQ(&lookup_format((*labels)[i], *labels), &FORMATS[i].record) << (*labels)[i];
        }
    }
}

TEST(FormatLookup, AKeyThatIsNoLabelOfTheLanguageResolvesToItsOwnRow) {
    // The Russian list has another text at index 1, so this one is found only as the key of that
    // row.
    EXPECT_EQ(&lookup_format("JPEG (Compressed)", kRussian), &FORMATS[1].record);
}

TEST(FormatLookup, TheMappingFollowsTheLabelsGiven) {
    // Labels of some language where the entries are named differently: position decides.
    const FormatLabels other{"A", "B", "C", "D", "E"};
    // "D" is at index 3, the TGA row, and "B" at index 1, the JPEG row.
    EXPECT_EQ(lookup_format("D", other).type, FileType::TGA);
    EXPECT_EQ(lookup_format("B", other).type, FileType::JPEG);
    // The Russian label is neither an English label nor a key, so both ways of finding it fail.
    EXPECT_THROW(lookup_format("JPEG (Сжатие)", kEnglish), std::out_of_range);
}

TEST(FormatLookup, AnUnknownLabelIsAnError) {
    try {
        lookup_format("GIF (Animated)", kEnglish);
        FAIL() << "no error";
    } catch (const std::out_of_range& e) {
        // The message has to quote the label that was asked for.
        EXPECT_NE(std::string(e.what()).find("GIF (Animated)"), std::string::npos);
    }
}

}  // namespace
}  // namespace lumarix
