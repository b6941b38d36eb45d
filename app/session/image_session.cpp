#include "app/session/image_session.hpp"

#include <stdexcept>
#include <utility>

namespace lumarix {

void ImageSession::load_reference(RgbImage image) {
    src_ = std::move(image);
    ++reference_load_;
}

void ImageSession::load_target(RgbImage image, QString path) {
    tgt_ = std::move(image);
    target_path_ = std::move(path);
    res_ = RgbImage();
    full_res_result_ = RgbImage();
    full_result_params_.reset();
    ++target_load_;
}

void ImageSession::set_preview(RgbImage image, std::optional<Profile> made_in) {
    res_ = std::move(image);
    preview_profile_ = made_in;
}

void ImageSession::clear() {
    src_ = tgt_ = res_ = full_res_result_ = RgbImage();
    target_path_.clear();
    full_result_params_.reset();
    ++reference_load_;
    ++target_load_;
}

const RgbImage& ImageSession::image_to_save() const {
    return full_res_result_.empty() ? res_ : full_res_result_;
}

std::optional<Profile> ImageSession::profile_to_save() const {
    if (image_to_save().empty()) return std::nullopt;
    if (full_res_result_.empty()) return preview_profile_;
    if (!full_result_params_) return std::nullopt;
    return full_result_params_->profile;
}

RunTicket ImageSession::start_run(MatchParams params) {
    return {++runs_started_, target_load_, std::move(params)};
}

bool ImageSession::is_current(const RunTicket& run) const {
    return run.target_load == target_load_ && run.run > last_handed_back_;
}

bool ImageSession::hand_back(const RunTicket& run) {
    if (!is_current(run)) return false;
    last_handed_back_ = run.run;
    return true;
}

void ImageSession::set_full_result(const RunTicket& run, RgbImage image) {
    if (run.target_load != target_load_) {
        throw std::logic_error("a full result of an earlier target load");
    }
    full_res_result_ = std::move(image);
    full_result_params_ = run.params;
}

}  // namespace lumarix
