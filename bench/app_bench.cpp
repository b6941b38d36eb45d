// Speed of what the application does on the interface thread, headless: the
// preview from its timer firing to the new picture on the panel, and fitting a
// large image into the panel (done afresh at every resize event of the window).
// Each is shown beside a baseline measured in the same run. No timing here is an
// assertion; read the figures.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMainWindow>
#include <opencv2/imgproc.hpp>

#include "app/app.hpp"
#include "app/session/preview_preparation.hpp"
#include "app/window/display_fit.hpp"
#include "bench_images.hpp"
#include "colour/lab_conversion.hpp"
#include "matching/match_params.hpp"
#include "matching/preview.hpp"

namespace lumarix {
namespace {

const RgbImage& image_of(int width, int height, int seed) {
    static std::map<std::tuple<int, int, int>, RgbImage> made;
    RgbImage& img = made[{width, height, seed}];
    if (img.empty()) img = bench::textured_rgb(width, height, seed);
    return img;
}

const RgbImage& target24() {
    return image_of(6000, 4000, 1);
}
const RgbImage& reference12() {
    return image_of(4240, 2830, 2);
}
const RgbImage& image48() {
    return image_of(8000, 6000, 3);
}

// The preview as the timer runs it: status line painted, the prepared inputs,
// the preview, the fitted picture on the panel.
void BM_PreviewTimerToPicture_24MP(benchmark::State& state) {
    AppModel model;
    QMainWindow window;
    App app(window, model);
    window.show();
    QCoreApplication::processEvents();
    model.images.load_reference(reference12());
    model.images.load_target(target24());
    app._update_preview();  // the first preview after a load prepares the inputs
    double grain = 0.0;
    for (auto _ : state) {
        grain = grain > 3.0 ? 0.0 : grain + 0.5;  // a new value each time, as a drag gives
        model.settings.grain_var.set(grain);
        app._update_preview();
    }
    state.counters["picture_w"] =
        window.findChild<QLabel*>(QStringLiteral("tgt_panel"))->pixmap().width();
}

// Baseline: the preview pipeline in one call, preparing its inputs each time.
void BM_PreviewUnprepared_24MP(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(quick_preview_process(
            reference12(), target24(),
            MatchParams{.profile = Profile::sRGB, .grain = 1.0, .structure = 2.0},
            kInteractivePreviewSize));
    }
}

// The first preview after a load, which prepares the working-size images.
void BM_PreviewFirstAfterLoad_24MP(benchmark::State& state) {
    for (auto _ : state) {
        PreviewPreparation preparation;
        ImageSession images;
        images.load_reference(reference12());
        images.load_target(target24());
        benchmark::DoNotOptimize(
            preview_process(preparation.inputs(images, MatchParams{}),
                            MatchParams{.profile = Profile::sRGB, .grain = 1.0, .structure = 2.0}));
    }
}

// The inputs a slider move starts from: both images at the working size, the
// target in Lab and every method's statistics, prepared once as after a load.
const PreviewInputs& prepared_inputs() {
    static const PreviewInputs inputs = [] {
        ImageSession images;
        images.load_reference(reference12());
        images.load_target(target24());
        PreviewPreparation preparation;
        return preparation.inputs(images, MatchParams{});
    }();
    return inputs;
}

// A slider move: new settings (the strength, a new value each time) on the
// prepared inputs, to the preview image ready. Argument: the method.
void BM_SliderMove_24MP(benchmark::State& state) {
    const PreviewInputs& inputs = prepared_inputs();
    MatchParams params;
    params.method = static_cast<MatchMethod>(state.range(0));
    double strength = 1.0;
    for (auto _ : state) {
        strength = strength < 0.2 ? 1.0 : strength - 0.05;
        params.strength = strength;
        benchmark::DoNotOptimize(preview_process(inputs, params));
    }
    state.counters["preview_px"] = inputs.target.rows() * inputs.target.cols();
}

// Baseline: the working-size target's way back to RGB alone, which every
// preview ends with.
void BM_SliderMoveBaselineBackToRgb_24MP(benchmark::State& state) {
    const PreviewInputs& inputs = prepared_inputs();
    for (auto _ : state) benchmark::DoNotOptimize(lab_to_rgb(inputs.target, inputs.profile));
}

void BM_ShowFitted_48MP(benchmark::State& state) {
    QLabel panel;
    for (auto _ : state) show_fitted(panel, image48(), QSize(670, 590));
    state.counters["picture_w"] = panel.pixmap().width();
}

// Baseline: OpenCV's own area resize, whose bits the fitting keeps.
void BM_OpenCvAreaResize_48MP(benchmark::State& state) {
    cv::Mat out;
    for (auto _ : state) cv::resize(image48().mat(), out, cv::Size(616, 462), 0, 0, cv::INTER_AREA);
}

BENCHMARK(BM_PreviewTimerToPicture_24MP)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PreviewUnprepared_24MP)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PreviewFirstAfterLoad_24MP)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SliderMove_24MP)
    ->Arg(static_cast<int>(MatchMethod::mean_deviation))
    ->Arg(static_cast<int>(MatchMethod::histogram))
    ->Arg(static_cast<int>(MatchMethod::linear))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_SliderMoveBaselineBackToRgb_24MP)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ShowFitted_48MP)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenCvAreaResize_48MP)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace lumarix

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
