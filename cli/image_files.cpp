#include "cli/image_files.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace lumarix::cli {

std::string format_name_for(const std::string& s) {
    if (s == "png" || s == ".png") return "png";
    if (s == "jpeg" || s == "jpg" || s == ".jpg" || s == ".jpeg") return "jpeg";
    if (s == "tiff" || s == "tif" || s == ".tif" || s == ".tiff") return "tiff";
    if (s == "tga" || s == ".tga") return "tga";
    if (s == "bmp" || s == ".bmp") return "bmp";
    return "";
}

std::string extension_of_format(const std::string& f) {
    if (f == "jpeg") return ".jpg";
    if (f == "tiff") return ".tif";
    return "." + f;
}

bool format_supports_16_bits(const std::string& f) {
    return f == "png" || f == "tiff";
}

RgbImage read_image(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) throw std::runtime_error("no such file");
    cv::Mat bgr;
    try {
        bgr = cv::imread(path, cv::IMREAD_COLOR);
    } catch (const cv::Exception& e) {
        throw std::runtime_error(std::string("cannot decode: ") + e.what());
    }
    if (bgr.empty()) throw std::runtime_error("not an image that can be decoded");
    cv::cvtColor(bgr, bgr, cv::COLOR_BGR2RGB);
    return RgbImage::adopt(std::move(bgr));
}

void write_image(const std::string& path, const RgbImage& image, const OutputFormat& format) {
    cv::Mat bgr;
    cv::cvtColor(image.mat(), bgr, cv::COLOR_RGB2BGR);
    if (format.bits == 16) bgr.convertTo(bgr, CV_16U, 257.0);
    std::vector<int> params;
    if (format.name == "png") params = {cv::IMWRITE_PNG_COMPRESSION, 6};
    if (format.name == "jpeg")
        params = {cv::IMWRITE_JPEG_QUALITY, format.quality, cv::IMWRITE_JPEG_OPTIMIZE, 1};
    if (format.name == "tiff") params = {cv::IMWRITE_TIFF_COMPRESSION, 8};
    if (format.name == "tga") throw std::runtime_error("TGA output is not available in this build");
    std::vector<uchar> bytes;
    if (!cv::imencode(extension_of_format(format.name), bgr, bytes, params)) {
        throw std::runtime_error("the encoder failed");
    }
    const std::string temp = path + ".partial";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) throw std::runtime_error(std::strerror(errno));
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        out.flush();
        if (!out) {
            const std::string reason = std::strerror(errno);
            std::remove(temp.c_str());
            throw std::runtime_error(reason);
        }
    }
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        std::remove(temp.c_str());
        throw std::runtime_error(ec.message());
    }
}

}  // namespace lumarix::cli
