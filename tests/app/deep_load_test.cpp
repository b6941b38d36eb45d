// Deep files in the application: a 16-bit target is shown at 8 bits and matched at its own
// precision, as lumarix-match matches it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <QFileInfo>
#include <QProcess>
#include <QTest>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "export/image_decoding.hpp"
#include "export/image_encoding.hpp"
#include "matching/deep_run.hpp"
#include "support/test_images.hpp"
#include "tests/app/match_child.hpp"
#include "tests/app/workflow.hpp"

namespace lumarix {
namespace {

using testing::run_lumarix_match;

using testing::en;
using testing::pick;
using testing::Workflow;

std::string bytes_of(const QString& path) {
    std::ifstream in(path.toStdString(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A ramp of 4096 levels held in the top 12 bits of 16-bit samples: the levels of each row
// follow on from the row above's, and green and blue are functions of red.
cv::Mat twelve_bit_ramp(int rows, int cols) {
    cv::Mat rgb(rows, cols, CV_16UC3);
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < cols; ++x) {
            const int v = (y * cols + x) % 4096;
            rgb.at<cv::Vec3w>(y, x) = cv::Vec3w(static_cast<std::uint16_t>(v << 4),
                                                static_cast<std::uint16_t>((4095 - v) << 4),
                                                static_cast<std::uint16_t>((v / 2 + 1024) << 4));
        }
    }
    return rgb;
}

std::string as_string(const std::vector<std::uint8_t>& bytes) {
    return {bytes.begin(), bytes.end()};
}

// The distinct pixels of a 16-bit file's image.
std::size_t distinct_pixels(const cv::Mat& rgb16) {
    std::set<std::tuple<int, int, int>> seen;
    for (int y = 0; y < rgb16.rows; ++y) {
        for (int x = 0; x < rgb16.cols; ++x) {
            const cv::Vec3w p = rgb16.at<cv::Vec3w>(y, x);
            seen.insert({p[0], p[1], p[2]});
        }
    }
    return seen.size();
}

class DeepFiles : public ::testing::Test {
  protected:
    // The settings both sides use: no structure or grain, so each result pixel is a function
    // of its target pixel alone and its distinct values count the levels that came through.
    void use_settings() {
        AppSettings& s = flow.settings();
        s.cs_var.set(Profile::sRGB);
        s.method_var.set(MatchMethod::mean_deviation);
        s.strength_var.set(100.0);
        s.grain_var.set(0.0);
        s.structure_var.set(0.0);
    }
    QStringList cli_settings() const {
        return {QStringLiteral("-p"),       QStringLiteral("sRGB"),
                QStringLiteral("--method"), QStringLiteral("mean-deviation"),
                QStringLiteral("-g"),       QStringLiteral("0"),
                QStringLiteral("-s"),       QStringLiteral("0")};
    }
    // Processes, then saves as a PNG at `bits` to `name`; the saved file's path.
    QString process_and_save(const QString& name, bool sixteen) {
        ::testing::internal::CaptureStdout();
        flow.process();
        EXPECT_TRUE(flow.wait_for_runs());
        pick(*flow.w().format_combo, en("ext_png"));
        pick(*flow.w().bit_combo, en(sixteen ? "bit_16" : "bit_8"));
        const QString path = flow.files.path(name);
        flow.dialogs->save_answers.push_back(path);
        QTest::mouseClick(flow.w().save_btn, Qt::LeftButton);
        EXPECT_TRUE(flow.wait_for_runs());
        ::testing::internal::GetCapturedStdout();
        return path;
    }

    const RgbImage reference = test::veined_rgb(120, 160, 3);
    Workflow flow;
};

// What a file loads as: the 8-bit image shown is its 8-bit reading, and only a deep file keeps
// its samples beside it, as the deep reading gives them; a later 8-bit load lets them go.
TEST_F(DeepFiles, OnlyADeepFileKeepsItsSamplesBesideTheEightBitImage) {
    const cv::Mat ramp = twelve_bit_ramp(40, 64);
    struct Case {
        const char* name;
        std::string bytes;
        bool deep;
    };
    const Case cases[] = {
        {"ramp16.png", as_string(encode_16bit(ramp, FileType::PNG)), true},
        {"ramp16.tif", as_string(encode_16bit(ramp, FileType::TIFF)), true},
        {"flat8.png",
         as_string(encode_8bit(rounded_to_8bit(DeepImage::adopt(ramp.clone())), FileType::PNG, 95)),
         false},
    };
    for (const Case& c : cases) {
        const QString path = flow.files.raw(QString::fromUtf8(c.name), c.bytes);
        flow.load_target_file(path);
        const std::filesystem::path file = path.toStdString();
        EXPECT_TRUE(flow.images().tgt() == decode_in_profile(file, Profile::sRGB).image) << c.name;
        ASSERT_EQ(!flow.images().tgt_deep().empty(), c.deep) << c.name;
        if (c.deep) {
            const DeepImage want = decode_samples_in_profile(file, Profile::sRGB).image.deep;
            EXPECT_EQ(cv::norm(flow.images().tgt_deep().mat(), want.mat(), cv::NORM_INF), 0.0)
                << c.name;
        }
    }
}

// The reference of 16-bit samples: each 8-bit value times 257, moved off it by up to 100 in a
// pattern, so that its 8-bit reading has other statistics.
cv::Mat deep_reference(const RgbImage& image) {
    cv::Mat rgb(image.rows(), image.cols(), CV_16UC3);
    for (int y = 0; y < image.rows(); ++y) {
        for (int x = 0; x < image.cols(); ++x) {
            const cv::Vec3b p = image.mat().at<cv::Vec3b>(y, x);
            for (int c = 0; c < 3; ++c) {
                const int off = (x * 7 + y * 13 + c * 31) % 201 - 100;
                rgb.at<cv::Vec3w>(y, x)[c] =
                    static_cast<std::uint16_t>(std::clamp(p[c] * 257 + off, 0, 65535));
            }
        }
    }
    return rgb;
}

// A 12-bit ramp in a 16-bit PNG, processed and saved at 16 bits, gives lumarix-match's file for
// the same files and settings, with far more levels than its 8-bit reading holds; the full
// result shown is lumarix-match's 8-bit result. So for an 8-bit reference and a deep one.
TEST_F(DeepFiles, ADeepTargetSavesWhatLumarixMatchWritesAndKeepsItsLevels) {
    struct Case {
        const char* what;
        QString reference_file, cli8, cli16;
    };
    const QString target_file =
        flow.files.raw(QStringLiteral("ramp.png"),
                       as_string(encode_16bit(twelve_bit_ramp(96, 256), FileType::PNG)));
    std::vector<Case> cases{
        {"8-bit reference", flow.files.png(QStringLiteral("reference.png"), reference), {}, {}},
        {"16-bit reference",
         flow.files.raw(QStringLiteral("reference16.tif"),
                        as_string(encode_16bit(deep_reference(reference), FileType::TIFF))),
         {},
         {}}};
    // lumarix-match runs first, before the application has started threads of its own.
    for (Case& c : cases) {
        c.cli16 = c.reference_file + QStringLiteral(".cli16.png");
        c.cli8 = c.reference_file + QStringLiteral(".cli8.png");
        run_lumarix_match(QStringList{QStringLiteral("-r"), c.reference_file, QStringLiteral("-o"),
                                      c.cli16, QStringLiteral("--bits"), QStringLiteral("16"),
                                      target_file}
                          << cli_settings());
        run_lumarix_match(QStringList{QStringLiteral("-r"), c.reference_file, QStringLiteral("-o"),
                                      c.cli8, target_file}
                          << cli_settings());
    }

    use_settings();
    for (const Case& c : cases) {
        flow.dialogs->open_answers.push_back(c.reference_file);
        QTest::mouseClick(flow.w().btn_load_src, Qt::LeftButton);
        ASSERT_TRUE(flow.wait_for_files());
        flow.load_target_file(target_file);
        ASSERT_TRUE(flow.wait_for_preview());
        const QString saved = process_and_save(
            QFileInfo(c.reference_file).fileName() + QStringLiteral(".app16.png"), true);
        ASSERT_FALSE(flow.images().full_res_result().empty()) << flow.status().toStdString();
        EXPECT_TRUE(flow.images().full_res_result() == decode_image_file(c.cli8.toStdString()))
            << c.what;
        const std::string app_bytes = bytes_of(saved);
        ASSERT_FALSE(app_bytes.empty()) << c.what;
        EXPECT_TRUE(app_bytes == bytes_of(c.cli16)) << c.what;

        // What a match of the 8-bit readings gives at 16 bits has a level for each level read.
        const cv::Mat file = cv::imread(saved.toStdString(), cv::IMREAD_UNCHANGED);
        ASSERT_EQ(file.type(), CV_16UC3);
        const cv::Mat from_eight = process_samples(ImageSamples{flow.images().src(), {}},
                                                   ImageSamples{flow.images().tgt(), {}},
                                                   flow.settings().match_params(), 16);
        const std::size_t levels = distinct_pixels(file);
        const std::size_t eight_levels = distinct_pixels(from_eight);
        EXPECT_GT(levels, 3000u) << c.what;
        EXPECT_GT(levels, 4 * eight_levels)
            << c.what << ": " << levels << " levels against " << eight_levels;
    }
}

// A deep target with alpha: its 16-bit save holds the deep match and the alpha beside it, the
// file lumarix-match writes; its transparent pixels take no part in the match.
TEST_F(DeepFiles, ADeepTargetWithAlphaSavesWhatLumarixMatchWrites) {
    const cv::Mat ramp = twelve_bit_ramp(96, 256);
    cv::Mat alpha(ramp.rows, ramp.cols, CV_16UC1, cv::Scalar(65535));
    alpha(cv::Rect(0, 0, 64, 40)).setTo(0);
    alpha(cv::Rect(100, 50, 80, 30)).setTo(30000);
    cv::Mat bgra;
    cv::cvtColor(ramp, bgra, cv::COLOR_RGB2BGRA);
    cv::Mat planes[4];
    cv::split(bgra, planes);
    planes[3] = alpha;
    cv::merge(planes, 4, bgra);
    const QString target_file = flow.files.path(QStringLiteral("ramp_alpha.png"));
    ASSERT_TRUE(cv::imwrite(target_file.toStdString(), bgra));
    const QString reference_file = flow.files.png(QStringLiteral("reference.png"), reference);
    const QString cli16 = flow.files.path(QStringLiteral("cli16.png"));
    // lumarix-match runs first, before the application has started threads of its own.
    run_lumarix_match(QStringList{QStringLiteral("-r"), reference_file, QStringLiteral("-o"), cli16,
                                  QStringLiteral("--bits"), QStringLiteral("16"), target_file}
                      << cli_settings());

    use_settings();
    flow.dialogs->open_answers.push_back(reference_file);
    QTest::mouseClick(flow.w().btn_load_src, Qt::LeftButton);
    ASSERT_TRUE(flow.wait_for_files());
    flow.load_target_file(target_file);
    ASSERT_TRUE(flow.wait_for_preview());
    const QString saved = process_and_save(QStringLiteral("app16.png"), true);
    const cv::Mat file = cv::imread(saved.toStdString(), cv::IMREAD_UNCHANGED);
    ASSERT_EQ(file.type(), CV_16UC4);
    cv::Mat saved_alpha;
    cv::extractChannel(file, saved_alpha, 3);
    EXPECT_EQ(cv::norm(saved_alpha, alpha, cv::NORM_INF), 0.0);
    EXPECT_TRUE(bytes_of(saved) == bytes_of(cli16));
}

// An 8-bit target's 16-bit save is the match of the 8-bit images at 16 bits, as before.
TEST_F(DeepFiles, AnEightBitTargetSavesTheMatchOfItsEightBitImage) {
    use_settings();
    const RgbImage target = rounded_to_8bit(DeepImage::adopt(twelve_bit_ramp(96, 256)));
    ASSERT_TRUE(flow.load_both(reference, target));
    const QString saved = process_and_save(QStringLiteral("flat16.png"), true);
    const cv::Mat want = process_samples(ImageSamples{reference, {}}, ImageSamples{target, {}},
                                         flow.settings().match_params(), 16);
    const cv::Mat file = cv::imread(saved.toStdString(), cv::IMREAD_UNCHANGED);
    ASSERT_EQ(file.type(), CV_16UC3);
    cv::Mat rgb;
    cv::cvtColor(file, rgb, cv::COLOR_BGR2RGB);
    EXPECT_EQ(cv::norm(rgb, want, cv::NORM_INF), 0.0);
    EXPECT_TRUE(flow.images().tgt_deep().empty());
}

}  // namespace
}  // namespace lumarix
