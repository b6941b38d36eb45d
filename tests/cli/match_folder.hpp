#pragma once
// A fresh folder for each lumarix-match test, holding a small reference
// (ref.png) and target (tgt.png), removed with everything in it afterwards.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "colour/rgb_image.hpp"
#include "support/test_images.hpp"

namespace lumarix::test {

class MatchFolderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("lumarix-match-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        write(path("ref.png"), veined_rgb(60, 80, 1));
        write(path("tgt.png"), veined_rgb(50, 70, 2));
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    // Writes `img` as the file its name's extension says.
    static void write(const std::string& file, const RgbImage& img) {
        cv::Mat bgr;
        cv::cvtColor(img.mat(), bgr, cv::COLOR_RGB2BGR);
        ASSERT_TRUE(cv::imwrite(file, bgr));
    }

    std::filesystem::path dir_;
};

}  // namespace lumarix::test
