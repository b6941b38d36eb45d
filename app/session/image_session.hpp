#pragma once
// The images of the application and the results made from them.
//
// The reference (`src`) and the target (`tgt`) as loaded, the latest preview
// (`res`) and the latest full-resolution result (`full_res_result`). Images are
// values: each field is replaced or emptied as a whole, so a computation may
// hold one without a lock.
//
// Every full run gets a ticket when it starts. Its result belongs to the target
// load of that moment, and the run stays current until a target is loaded or
// everything is cleared, or until a run started after it has handed back its
// notice. Only a current run's notice may change what is shown or saved.

#include <cstdint>
#include <optional>
#include <string>

#include <QString>

#include "colour/rgb_image.hpp"
#include "matching/match_params.hpp"

namespace lumarix {

struct RunTicket {
    std::uint64_t run = 0;          // runs are numbered from 1 in the order they start
    std::uint64_t target_load = 0;  // the target load the run works on
    MatchParams params;
};

class ImageSession {
  public:
    const RgbImage& src() const { return src_; }
    const RgbImage& tgt() const { return tgt_; }
    const RgbImage& res() const { return res_; }
    const RgbImage& full_res_result() const { return full_res_result_; }
    // What the full-resolution result was made with, while there is one.
    const std::optional<MatchParams>& full_result_params() const { return full_result_params_; }
    bool both_loaded() const { return !src_.empty() && !tgt_.empty(); }

    // Count the loads of each image; a clear counts as a load of both.
    std::uint64_t reference_load() const { return reference_load_; }
    std::uint64_t target_load() const { return target_load_; }

    // A new reference keeps the results: they stay what is shown and saved.
    void load_reference(RgbImage image);
    // A new target empties both results. `path` is the file it came from, if any.
    void load_target(RgbImage image, QString path = {});
    const QString& target_path() const { return target_path_; }
    // `made_in` is the working profile the preview was made in.
    void set_preview(RgbImage image, std::optional<Profile> made_in = std::nullopt);
    // Empties every image and result.
    void clear();

    // What a save writes: the full-resolution result when there is one, else the
    // preview; empty when there is neither.
    const RgbImage& image_to_save() const;
    // The working profile that image was made in, which its file is to carry; none when there
    // is no image to save.
    std::optional<Profile> profile_to_save() const;

    RunTicket start_run(MatchParams params = {});
    bool is_current(const RunTicket& run) const;
    // Takes the notice of `run`: false, changing nothing, when the run is no
    // longer current. Otherwise every run started before it stops being current.
    bool hand_back(const RunTicket& run);
    // The result of `run`, whose notice was handed back. Throws std::logic_error
    // for a run of another target load: its result belongs to no image held here.
    void set_full_result(const RunTicket& run, RgbImage image);

  private:
    RgbImage src_, tgt_, res_, full_res_result_;
    std::optional<MatchParams> full_result_params_;
    std::optional<Profile> preview_profile_;
    QString target_path_;
    std::uint64_t reference_load_ = 0;
    std::uint64_t target_load_ = 0;
    std::uint64_t runs_started_ = 0;
    std::uint64_t last_handed_back_ = 0;
};

}  // namespace lumarix
