/*
 * Holds the images, the preview and the full result, and tells by numbers which of them belong
 * together. Each load or clear raises a load counter; a run's ticket carries the counters and
 * settings it started with, and comparing these with the present ones shows whether its result
 * still fits.
 */
#include "app/session/image_session.hpp"

#include <stdexcept>
#include <utility>

namespace lumarix {

ResultOrigin ImageSession::origin_of(const MatchParams& params) const {
    return {reference_load_, target_load_, params};
}

bool ImageSession::full_result_current(const MatchParams& params) const {
    return !full_res_result_.empty() && full_result_origin_ == origin_of(params);
}

// A result made with other settings or an earlier reference is kept and only reported as out of
// date.
bool ImageSession::full_result_out_of_date(const MatchParams& params) const {
    return !full_res_result_.empty() && !full_result_current(params);
}

void ImageSession::load_reference(RgbImage image, QString path, InputColour colour,
                                  AlphaPlane alpha, DeepImage deep) {
    src_ = std::move(image);
    src_deep_ = std::move(deep);
    src_alpha_ = ImageAlpha::of(std::move(alpha));
    look_.reset();
    reference_path_ = std::move(path);
    reference_colour_ = std::move(colour);
    ++reference_load_;
}

void ImageSession::load_look(Look look, QString path) {
    src_ = RgbImage();
    src_deep_ = DeepImage();
    src_alpha_ = {};
    look_ = std::move(look);
    reference_path_ = std::move(path);
    reference_colour_ = {};
    ++reference_load_;
}

void ImageSession::load_target(RgbImage image, QString path, InputColour colour, AlphaPlane alpha,
                               DeepImage deep) {
    tgt_ = std::move(image);
    tgt_deep_ = std::move(deep);
    tgt_alpha_ = ImageAlpha::of(std::move(alpha));
    target_path_ = std::move(path);
    target_colour_ = std::move(colour);
    // Both results were made from the old target, so they go at once; loading a reference leaves
    // them in place.
    res_ = RgbImage();
    full_res_result_ = RgbImage();
    full_result_origin_.reset();
    ++target_load_;
}

MatchParams ImageSession::engine_params(const MatchParams& params) const {
    return leaving_out_transparent(params, src_alpha_, tgt_alpha_);
}

void ImageSession::set_preview(RgbImage image) {
    res_ = std::move(image);
}

void ImageSession::clear() {
    src_ = tgt_ = res_ = full_res_result_ = RgbImage();
    src_deep_ = tgt_deep_ = DeepImage();
    look_.reset();
    src_alpha_ = tgt_alpha_ = {};
    reference_path_.clear();
    target_path_.clear();
    reference_colour_ = target_colour_ = {};
    full_result_origin_.reset();
    // The counters go up rather than back to 0: a run started at load 3 then finds 4 and is
    // refused.
    ++reference_load_;
    ++target_load_;
}

RunTicket ImageSession::start_run(MatchParams params) {
    return {++runs_started_, origin_of(params)};
}

// Run numbers only rise, so once run 5 is handed back, a late run 4 and run 5 itself are refused.
// Settings changed since the start do not matter here.
bool ImageSession::is_current(const RunTicket& run) const {
    return run.origin.reference_load == reference_load_ && run.origin.target_load == target_load_ &&
           run.run > last_handed_back_;
}

bool ImageSession::hand_back(const RunTicket& run) {
    if (!is_current(run)) return false;
    last_handed_back_ = run.run;
    return true;
}

void ImageSession::set_full_result(const RunTicket& run, RgbImage image) {
    if (run.origin.reference_load != reference_load_ || run.origin.target_load != target_load_) {
        throw std::logic_error("a full result of earlier loads");
    }
    full_res_result_ = std::move(image);
    // These are the settings the run started with, not the present ones; full_result_current
    // compares against them.
    full_result_origin_ = run.origin;
}

}  // namespace lumarix
