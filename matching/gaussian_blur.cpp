#include "matching/gaussian_blur.hpp"

#include <opencv2/imgproc.hpp>

namespace lumarix {
namespace {

const cv::Mat& kernel_of(const GaussianSpec& spec) {
    static const cv::Mat coarse =
        cv::getGaussianKernel(kCoarseBlur.ksize, kCoarseBlur.sigma, CV_32F);
    static const cv::Mat fine = cv::getGaussianKernel(kFineBlur.ksize, kFineBlur.sigma, CV_32F);
    if (spec.ksize == kCoarseBlur.ksize && spec.sigma == kCoarseBlur.sigma) return coarse;
    if (spec.ksize == kFineBlur.ksize && spec.sigma == kFineBlur.sigma) return fine;
    thread_local cv::Mat other;
    other = cv::getGaussianKernel(spec.ksize, spec.sigma, CV_32F);
    return other;
}

const cv::Mat& identity_kernel() {
    static const cv::Mat one = cv::Mat::ones(1, 1, CV_32F);
    return one;
}

}  // namespace

void blur_rows(const cv::Mat& src, cv::Mat& dst, const GaussianSpec& spec) {
    cv::sepFilter2D(src, dst, CV_32F, kernel_of(spec), identity_kernel(), cv::Point(-1, -1), 0.0,
                    cv::BORDER_REFLECT_101);
}

void blur_columns(const cv::Mat& src, cv::Mat& dst, const GaussianSpec& spec) {
    cv::sepFilter2D(src, dst, CV_32F, identity_kernel(), kernel_of(spec), cv::Point(-1, -1), 0.0,
                    cv::BORDER_REFLECT_101);
}

cv::Mat gaussian_blur(const cv::Mat& src, const GaussianSpec& spec) {
    cv::Mat across, out;
    blur_rows(src, across, spec);
    blur_columns(across, out, spec);
    return out;
}

}  // namespace lumarix
