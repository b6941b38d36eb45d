// Speed of what the application does on the interface thread, headless: the
// preview from its timer firing to the new picture on the panel, fitting a large
// image into the panel (done afresh at every resize event of the window), a wheel
// step on a panel zoomed into a 48-megapixel result to the new picture painted,
// and how the window answers while a 48 MP PNG loads in the background: a click
// on Contacts until its window shows, the load itself until its picture shows,
// and a target load until its first preview shows.
// Each is shown beside a baseline measured in the same run. No timing here is an
// assertion; read the figures.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <vector>

#include <QApplication>
#include <QMainWindow>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "app/app.hpp"
#include "app/session/image_loading.hpp"
#include "app/session/preview_preparation.hpp"
#include "app/window/contacts_window.hpp"
#include "app/window/display_fit.hpp"
#include "app/window/image_panel.hpp"
#include "bench_images.hpp"
#include "colour/lab_conversion.hpp"
#include "export/image_writing.hpp"
#include "matching/match_params.hpp"
#include "matching/preview.hpp"
#include "parallel/thread_limits.hpp"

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

// Counts the paints of the widget it watches.
class PaintCounter : public QObject {
  public:
    int paints = 0;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// A panel of the window's size showing the 48-megapixel image, painted.
struct ShownPanel {
    ShownPanel() {
        panel.resize(670, 590);
        panel.show();
        QCoreApplication::processEvents();  // shown on the screen: a repaint paints
        panel.show_picture(image48());
        panel.installEventFilter(&counter);
        panel.repaint();
    }
    // One notch of the wheel at the pointer, up or down, and the panel painted.
    void wheel_step(bool up) {
        const QPointF at(300, 260);
        QWheelEvent event(at, panel.mapToGlobal(at), QPoint(), QPoint(0, up ? 120 : -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&panel, &event);
        panel.repaint();
    }
    ImagePanel panel;
    PaintCounter counter;
};

// Between 100% and 200%: the pixels seen, drawn as blocks.
void BM_WheelStepAboveHundred_48MP(benchmark::State& state) {
    ShownPanel shown;
    shown.panel.zoom_about(1.0, QPointF(335, 295));
    bool up = true;
    for (auto _ : state) {
        shown.wheel_step(up);
        up = !up;
    }
    state.counters["zoom_pct"] = shown.panel.view().zoom() * 100;
    state.counters["paints_per_step"] =
        static_cast<double>(shown.counter.paints) / static_cast<double>(state.iterations());
}

// Between 25% and 33%: the part seen of a reduction level, averaged.
void BM_WheelStepBelowHundred_48MP(benchmark::State& state) {
    ShownPanel shown;
    shown.panel.zoom_about(0.25, QPointF(335, 295));
    shown.panel.repaint();  // the levels this needs, made once
    bool up = true;
    for (auto _ : state) {
        shown.wheel_step(up);
        up = !up;
    }
    state.counters["zoom_pct"] = shown.panel.view().zoom() * 100;
    state.counters["paints_per_step"] =
        static_cast<double>(shown.counter.paints) / static_cast<double>(state.iterations());
}

// The first step below 100% after a picture is shown makes the reduction level it needs.
void BM_FirstZoomToHalf_48MP(benchmark::State& state) {
    ShownPanel shown;
    for (auto _ : state) {
        state.PauseTiming();
        shown.panel.clear_picture();
        shown.panel.show_picture(image48());  // a new picture has no levels yet
        state.ResumeTiming();
        shown.panel.zoom_about(0.5, QPointF(335, 295));
        shown.panel.repaint();
    }
    state.counters["paints_per_step"] =
        static_cast<double>(shown.counter.paints) / static_cast<double>(state.iterations());
}

// Baseline: painting the fitted picture again, unchanged.
void BM_RepaintFitted_48MP(benchmark::State& state) {
    ShownPanel shown;
    for (auto _ : state) shown.panel.repaint();
    state.counters["paints_per_step"] =
        static_cast<double>(shown.counter.paints) / static_cast<double>(state.iterations());
}

// A 48 MP PNG file, written once.
const QString& png48() {
    static const QTemporaryDir folder;
    static const QString path = [] {
        const QString file = folder.filePath(QStringLiteral("48mp.png"));
        save_img(image48(), std::filesystem::path(file.toStdString()), FORMATS[0].record, 95);
        return file;
    }();
    return path;
}

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct ShownWindow {
    ShownWindow() : app(window, model) {
        window.show();
        QCoreApplication::processEvents();
    }
    void wait_for_files() {
        while (app.files_in_progress() > 0)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    QPushButton& contacts() {
        return *window.findChild<QPushButton*>(QStringLiteral("contacts_btn"));
    }
    bool contacts_shown() {
        for (auto* shown : window.findChildren<ContactsWindow*>()) {
            if (shown->isVisible()) return true;
        }
        return false;
    }
    // A click on Contacts as the user makes it, queued behind whatever the
    // interface thread is doing; the seconds until the contacts window shows.
    double click_contacts() {
        for (auto* shown : window.findChildren<ContactsWindow*>()) delete shown;
        const auto start = Clock::now();
        QMetaObject::invokeMethod(&contacts(), "click", Qt::QueuedConnection);
        while (!contacts_shown()) QCoreApplication::processEvents();
        return seconds_since(start);
    }
    AppModel model;
    QMainWindow window;
    App app;
};

// A click on Contacts while a 48 MP PNG loads, until the contacts window shows.
void BM_ContactsDuringLoad_48MP(benchmark::State& state) {
    png48();
    ShownWindow shown;
    for (auto _ : state) {
        shown.app.load_tgt_from(png48());
        QCoreApplication::processEvents();  // the load is under way
        state.SetIterationTime(shown.click_contacts());
        state.counters["still_loading"] = static_cast<double>(shown.app.files_in_progress());
        shown.wait_for_files();
    }
}

// Baseline: the same click with nothing loading.
void BM_ContactsIdle(benchmark::State& state) {
    ShownWindow shown;
    for (auto _ : state) state.SetIterationTime(shown.click_contacts());
}

// A 48 MP PNG load from the call until its picture is on the panel, the
// decoding in the background.
void BM_LoadInBackground_48MP(benchmark::State& state) {
    png48();
    ShownWindow shown;
    for (auto _ : state) {
        const auto start = Clock::now();
        shown.app.load_tgt_from(png48());
        shown.wait_for_files();
        state.SetIterationTime(seconds_since(start));
    }
    state.counters["rows"] = shown.model.images.tgt().rows();
}

// Baseline: the load as it was, blocking: decoded and shown on the interface thread.
void BM_LoadBlocking_48MP(benchmark::State& state) {
    png48();
    QLabel panel;
    for (auto _ : state) {
        const auto start = Clock::now();
        LoadOutcome outcome = decode_for_loading(png48(), Profile::sRGB);
        show_fitted(panel, std::get<LoadedImage>(outcome).image, QSize(670, 590));
        state.SetIterationTime(seconds_since(start));
    }
}

// OpenCV on the calling thread alone while it lives, as the application runs it.
class OpenCvAsInTheApplication {
  public:
    OpenCvAsInTheApplication() { keep_opencv_on_the_calling_thread(); }
    ~OpenCvAsInTheApplication() { cv::setNumThreads(threads_); }
    OpenCvAsInTheApplication(const OpenCvAsInTheApplication&) = delete;
    OpenCvAsInTheApplication& operator=(const OpenCvAsInTheApplication&) = delete;

  private:
    int threads_ = cv::getNumThreads();
};

// The 12 MP reference as a PNG file, written once.
const QString& reference_png() {
    static const QTemporaryDir folder;
    static const QString path = [] {
        const QString file = folder.filePath(QStringLiteral("reference.png"));
        save_img(reference12(), std::filesystem::path(file.toStdString()), FORMATS[0].record, 95);
        return file;
    }();
    return path;
}

double median_of(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Each iteration measures both ways, in turns of which goes first: the time is
// the new way's; the counters give the medians of both ways and of the ratios of
// each pair.
template <typename NewWay, typename OldWay>
void measure_in_pairs(benchmark::State& state, NewWay new_way, OldWay old_way) {
    std::vector<double> now, before, ratios;
    bool new_first = true;
    for (auto _ : state) {
        double n = 0, o = 0;
        if (new_first) {
            n = new_way();
            o = old_way();
        } else {
            o = old_way();
            n = new_way();
        }
        new_first = !new_first;
        if (n <= 0 || o <= 0) {
            state.SkipWithError("a way did not finish");
            return;
        }
        state.SetIterationTime(n);
        now.push_back(n);
        before.push_back(o);
        ratios.push_back(n / o);
    }
    state.counters["ms"] = 1000 * median_of(now);
    state.counters["baseline_ms"] = 1000 * median_of(before);
    state.counters["ratio"] = median_of(ratios);
}

// A 48 MP PNG target loaded beside a 12 MP reference, from the call until the
// first preview of it is on the target panel: decoding, the loaded picture
// shown, the preview scheduled, prepared and shown. Beside it the old way, all
// on the interface thread: OpenCV's imread decoding the file, the loaded picture
// fitted on the panel, then the preview prepared from the two images (working
// size, Lab, statistics), made and fitted.
void BM_LoadToFirstPreview_48MP(benchmark::State& state) {
    const OpenCvAsInTheApplication opencv;
    png48();
    ShownWindow shown;
    shown.app.load_src_from(reference_png());
    shown.wait_for_files();
    const MatchParams params = shown.model.settings.match_params();
    const RgbImage reference =
        std::get<LoadedImage>(decode_for_loading(reference_png(), params.profile)).image;
    // Held from one load to the next, as the window holds them: a load lets the
    // images before it go.
    ImageSession images;
    images.load_reference(reference);
    PreviewPreparation preparation;
    QLabel panel;
    const auto new_way = [&]() -> double {
        const auto start = Clock::now();
        shown.app.load_tgt_from(png48());
        shown.wait_for_files();  // the load is shown: the preview before it is gone
        while (shown.model.images.res().empty() && seconds_since(start) < 60.0) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
        return shown.model.images.res().empty() ? 0.0 : seconds_since(start);
    };
    const auto old_way = [&]() -> double {
        const auto start = Clock::now();
        cv::Mat read = cv::imread(png48().toStdString(), cv::IMREAD_COLOR);
        cv::cvtColor(read, read, cv::COLOR_BGR2RGB);
        images.load_target(RgbImage::adopt(std::move(read)));
        show_fitted(panel, images.tgt(), QSize(670, 590));
        images.set_preview(preparation.preview(images, params));
        show_fitted(panel, images.res(), QSize(670, 590));
        return images.res().cols() == shown.model.images.res().cols() ? seconds_since(start) : 0.0;
    };
    measure_in_pairs(state, new_way, old_way);
}

// The load in the background against the blocking one, in pairs as above.
void BM_LoadInBackgroundOverBlocking_48MP(benchmark::State& state) {
    png48();
    ShownWindow shown;
    QLabel panel;
    RgbImage held;  // the target before, let go when the next one is shown
    const auto background = [&] {
        const auto start = Clock::now();
        shown.app.load_tgt_from(png48());
        shown.wait_for_files();
        return seconds_since(start);
    };
    const auto blocking = [&] {
        const auto start = Clock::now();
        LoadOutcome outcome = decode_for_loading(png48(), Profile::sRGB);
        held = std::move(std::get<LoadedImage>(outcome).image);
        show_fitted(panel, held, QSize(670, 590));
        return seconds_since(start);
    };
    measure_in_pairs(state, background, blocking);
}

BENCHMARK(BM_ContactsDuringLoad_48MP)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);
BENCHMARK(BM_ContactsIdle)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_LoadInBackground_48MP)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_LoadBlocking_48MP)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_LoadInBackgroundOverBlocking_48MP)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(10);
BENCHMARK(BM_LoadToFirstPreview_48MP)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(10);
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
BENCHMARK(BM_WheelStepAboveHundred_48MP)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WheelStepBelowHundred_48MP)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FirstZoomToHalf_48MP)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RepaintFitted_48MP)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace lumarix

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // What the window remembers goes to a folder of the run's own.
    const QTemporaryDir configuration;
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, configuration.path());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
