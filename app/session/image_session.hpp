#pragma once
// The images of the application and the results made from them.
//
// The reference (`src`) and the target (`tgt`) as loaded, or in the reference's
// place a look that stands for it (its statistics and settings, read from a file), the latest
// preview
// (`res`) and the latest full-resolution result (`full_res_result`). Images are
// values: each field is replaced or emptied as a whole, so a computation may
// hold one without a lock.
//
// Each load of an image is counted, and a full result remembers what it was made
// from: the loads of both images and the settings (its ResultOrigin). It is
// current while the images shown are those loads and the settings shown are
// those settings; any other change leaves it held but out of date, and it is then
// neither shown nor saved.
//
// Every full run gets a ticket when it starts. Its result belongs to the loads
// of that moment, and the run stays current until either image is loaded or
// everything is cleared, or until a run started after it has handed back its
// notice. Only a current run's notice may change what is held.

#include <cstdint>
#include <optional>
#include <string>

#include <QString>

#include "app/session/image_alpha.hpp"
#include "colour/deep_image.hpp"
#include "colour/icc_conversion.hpp"
#include "colour/rgb_image.hpp"
#include "looks/look_file.hpp"
#include "matching/match_params.hpp"

namespace lumarix {

// What a result is made from: the loads of the reference and the target (as
// ImageSession counts them) and the settings of the match.
struct ResultOrigin {
    std::uint64_t reference_load = 0;
    std::uint64_t target_load = 0;
    MatchParams params;
    friend bool operator==(const ResultOrigin&, const ResultOrigin&) = default;
};

struct RunTicket {
    std::uint64_t run = 0;  // runs are numbered from 1 in the order they start
    ResultOrigin origin;    // the loads and settings the run works on
};

class ImageSession {
  public:
    const RgbImage& src() const { return src_; }
    const RgbImage& tgt() const { return tgt_; }
    const RgbImage& res() const { return res_; }
    const RgbImage& full_res_result() const { return full_res_result_; }
    // What the full-resolution result was made from, while there is one.
    const std::optional<ResultOrigin>& full_result_origin() const { return full_result_origin_; }
    // The look loaded in the reference's place, while there is one: then src() is empty.
    const std::optional<Look>& look() const { return look_; }
    bool has_reference() const { return !src_.empty() || look_.has_value(); }
    bool both_loaded() const { return has_reference() && !tgt_.empty(); }

    // Count the loads of each image; a clear counts as a load of both.
    std::uint64_t reference_load() const { return reference_load_; }
    std::uint64_t target_load() const { return target_load_; }
    // What a result made now with `params` is made from.
    ResultOrigin origin_of(const MatchParams& params) const;
    // Whether the full result was made from the images held now with `params`:
    // the one image that shows and saves those settings.
    bool full_result_current(const MatchParams& params) const;
    // A full result is held, made from other images or settings than these.
    bool full_result_out_of_date(const MatchParams& params) const;

    // A new reference leaves both results out of date; they are kept until
    // replaced. `path` is the file it came from, if any.
    // `colour` says what became of the profile its file carried.
    // `alpha` is the alpha plane its file gave, null for none.
    // `deep` is the file's samples at their own precision when it has more than 8 bits.
    void load_reference(RgbImage image, QString path = {}, InputColour colour = {},
                        AlphaPlane alpha = {}, DeepImage deep = {});
    // A look in the reference's place: a load of the reference, which the next
    // image loaded as the reference replaces.
    void load_look(Look look, QString path = {});
    // A new target empties both results.
    void load_target(RgbImage image, QString path = {}, InputColour colour = {},
                     AlphaPlane alpha = {}, DeepImage deep = {});
    const QString& reference_path() const { return reference_path_; }
    const QString& target_path() const { return target_path_; }
    const InputColour& reference_colour() const { return reference_colour_; }
    const InputColour& target_colour() const { return target_colour_; }
    // The alpha of each image loaded (none for a look); results keep the target's.
    const ImageAlpha& src_alpha() const { return src_alpha_; }
    const ImageAlpha& tgt_alpha() const { return tgt_alpha_; }
    // The samples of a deep file loaded, beside the 8-bit image shown; empty for any other.
    const DeepImage& src_deep() const { return src_deep_; }
    const DeepImage& tgt_deep() const { return tgt_deep_; }
    // The settings that the engine is given for `params`: both images' transparent pixels left
    // out of their statistics areas. Throws InputError for an image wholly transparent.
    MatchParams engine_params(const MatchParams& params) const;
    void set_preview(RgbImage image);
    // Empties every image and result.
    void clear();

    // A run of the images held now with `params`.
    RunTicket start_run(MatchParams params = {});
    bool is_current(const RunTicket& run) const;
    // Takes the notice of `run`: false, changing nothing, when the run is no
    // longer current. Otherwise every run started before it stops being current.
    bool hand_back(const RunTicket& run);
    // The result of `run`, whose notice was handed back. Throws std::logic_error
    // for a run of other loads: its result belongs to no image held here.
    void set_full_result(const RunTicket& run, RgbImage image);

  private:
    RgbImage src_, tgt_, res_, full_res_result_;
    std::optional<Look> look_;
    std::optional<ResultOrigin> full_result_origin_;
    QString reference_path_, target_path_;
    InputColour reference_colour_, target_colour_;
    ImageAlpha src_alpha_, tgt_alpha_;
    DeepImage src_deep_, tgt_deep_;
    std::uint64_t reference_load_ = 0;
    std::uint64_t target_load_ = 0;
    std::uint64_t runs_started_ = 0;
    std::uint64_t last_handed_back_ = 0;
};

}  // namespace lumarix
