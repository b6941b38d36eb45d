// Deep files in the application: a 16-bit target is shown at 8 bits and matched at its own
// precision, as lumarix-match matches it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <tuple>

#include <QProcess>
#include <QTest>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "export/image_decoding.hpp"
#include "export/image_encoding.hpp"
#include "matching/deep_run.hpp"
#include "support/test_images.hpp"
#include "tests/app/workflow.hpp"

namespace lumarix {
namespace {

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

void run_lumarix_match(const QStringList& args) {
    QProcess child;
    child.start(QStringLiteral(LUMARIX_MATCH_PATH), args);
    ASSERT_TRUE(child.waitForFinished(120000));
    ASSERT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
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

// A 12-bit ramp in a 16-bit PNG, processed and saved at 16 bits, gives lumarix-match's file for
// the same files and settings, with far more levels than its 8-bit reading holds; the full
// result shown is lumarix-match's 8-bit result.
TEST_F(DeepFiles, ADeepTargetSavesWhatLumarixMatchWritesAndKeepsItsLevels) {
    const QString reference_file = flow.files.png(QStringLiteral("reference.png"), reference);
    const QString target_file =
        flow.files.raw(QStringLiteral("ramp.png"),
                       as_string(encode_16bit(twelve_bit_ramp(96, 256), FileType::PNG)));
    // lumarix-match runs first, before the application has started threads of its own.
    const QString cli16 = flow.files.path(QStringLiteral("cli16.png"));
    const QString cli8 = flow.files.path(QStringLiteral("cli8.png"));
    run_lumarix_match(QStringList{QStringLiteral("-r"), reference_file, QStringLiteral("-o"), cli16,
                                  QStringLiteral("--bits"), QStringLiteral("16"), target_file}
                      << cli_settings());
    run_lumarix_match(
        QStringList{QStringLiteral("-r"), reference_file, QStringLiteral("-o"), cli8, target_file}
        << cli_settings());

    use_settings();
    flow.load_reference(reference);
    flow.load_target_file(target_file);
    ASSERT_TRUE(flow.wait_for_preview());
    const QString saved = process_and_save(QStringLiteral("app16.png"), true);
    ASSERT_FALSE(flow.images().full_res_result().empty()) << flow.status().toStdString();
    EXPECT_TRUE(flow.images().full_res_result() == decode_image_file(cli8.toStdString()));
    const std::string app_bytes = bytes_of(saved);
    ASSERT_FALSE(app_bytes.empty());
    EXPECT_TRUE(app_bytes == bytes_of(cli16));

    // What a match of the 8-bit reading gives at 16 bits has a level for each level read.
    const cv::Mat file = cv::imread(saved.toStdString(), cv::IMREAD_UNCHANGED);
    ASSERT_EQ(file.type(), CV_16UC3);
    const cv::Mat from_eight =
        process_samples(ImageSamples{reference, {}}, ImageSamples{flow.images().tgt(), {}},
                        flow.settings().match_params(), 16);
    const std::size_t levels = distinct_pixels(file);
    const std::size_t eight_levels = distinct_pixels(from_eight);
    EXPECT_GT(levels, 3000u);
    EXPECT_GT(levels, 4 * eight_levels) << levels << " levels against " << eight_levels;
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
