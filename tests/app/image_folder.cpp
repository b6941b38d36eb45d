/*
 * Writes the image and raw files that the tests load, and reads back the start of a file. Paths go
 * through QFile::encodeName, so names reach the streams and OpenCV in the file system's encoding.
 */
#include "tests/app/image_folder.hpp"

#include <fstream>
#include <stdexcept>

#include <QFile>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace lumarix::testing {

QString ImageFolder::png(const QString& name, const RgbImage& image) const {
    cv::Mat bgr;
    // OpenCV writes colours in BGR order, while RgbImage holds RGB.
    cv::cvtColor(image.mat(), bgr, cv::COLOR_RGB2BGR);
    const QString file = path(name);
    if (!cv::imwrite(QFile::encodeName(file).toStdString(), bgr)) {
        throw std::runtime_error("cannot write " + file.toStdString());
    }
    return file;
}

QString ImageFolder::raw(const QString& name, const std::string& bytes) const {
    const QString file = path(name);
    std::ofstream(QFile::encodeName(file).toStdString(), std::ios::binary) << bytes;
    return file;
}

std::string file_start(const QString& path, int count) {
    std::ifstream in(QFile::encodeName(path).toStdString(), std::ios::binary);
    std::string bytes(static_cast<std::size_t>(count), '\0');
    in.read(bytes.data(), count);
    // Cuts the buffer to what was read: a shorter file gives fewer bytes, an unreadable one none.
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

}  // namespace lumarix::testing
