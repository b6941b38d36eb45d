#include "cli/streamed_png_run.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <iostream>
#include <mutex>
#include <new>
#include <vector>

#include "cli/image_files.hpp"
#include "export/alpha_plane.hpp"
#include "export/encode_limits.hpp"
#include "export/image_decoding.hpp"
#include "export/png_row_encoder.hpp"
#include "matching/full_resolution.hpp"
#include "output/safe_file_write.hpp"
#include "parallel/task_pool.hpp"

namespace lumarix::cli {

namespace {

long long ms_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start)
        .count();
}

// Rows a statistics worker takes at a time.
constexpr int kStatsBandRows = 16;

// The target's statistics taken by `workers` threads from the rows as the decoder hands them on.
class StatsAsRowsCome {
  public:
    StatsAsRowsCome(const MatchParams& params, int workers, bool wanted)
        : params_(params), workers_(workers), wanted_(wanted) {}

    // On the decoding thread: rows [0, n) of `rows` are final.
    void rows_final(const cv::Mat& rows, int n) {
        if (!wanted_) return;
        if (rows_.empty()) {
            rows_ = rows;
            try {
                stats_.emplace(rows.rows, rows.cols, params_.target_area,
                               stats_needed(params_.method), workers_);
            } catch (...) {
                // Said once the target is known to be whole, as the usual run says it.
                area_failure_ = std::current_exception();
            }
        }
        final_.store(n, std::memory_order_release);
        final_.notify_all();
    }
    // On the decoding thread when it ends: `whole` when every row was handed on.
    void decoding_ended(bool whole) {
        whole_ = whole;
        final_.store(kEnded, std::memory_order_release);
        final_.notify_all();
    }

    // A statistics worker: takes bands of rows as they are final, until none is left or the
    // decoding has failed.
    void work(int slot) {
        if (!wanted_) return;
        for (;;) {
            const int begin = next_band_.fetch_add(1) * kStatsBandRows;
            int have = final_.load(std::memory_order_acquire);
            // The rows and the height are known once a first row is final.
            while (have != kEnded &&
                   (have == 0 || (have < begin + kStatsBandRows && have < rows_.rows))) {
                final_.wait(have, std::memory_order_acquire);
                have = final_.load(std::memory_order_acquire);
            }
            if (have == kEnded && !whole_) return;  // the rows mean nothing
            if (!stats_ || begin >= rows_.rows) return;
            stats_->add_rgb_rows(rows_, params_.profile, begin,
                                 std::min(rows_.rows, begin + kStatsBandRows), slot);
        }
    }

    // After the decoding has ended whole: the statistics, or the area's failure.
    MatchStats finish() const {
        if (area_failure_) std::rethrow_exception(area_failure_);
        return stats_->finish();
    }

  private:
    static constexpr int kEnded = -1;

    const MatchParams& params_;
    int workers_;
    bool wanted_;
    // Written by the decoding thread before it publishes rows through final_, and read after.
    cv::Mat rows_;
    std::optional<RowStats> stats_;
    std::exception_ptr area_failure_;
    bool whole_ = false;
    std::atomic<int> final_{0};
    std::atomic<int> next_band_{0};
};

// The result's memory, mapped here so that the rows already written out go back to the system
// while the rest is still being made: the whole result is never held.
class ReleasableImage {
  public:
    ReleasableImage(int rows, int cols)
        : bytes_(static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols) * 3),
          row_bytes_(static_cast<std::size_t>(cols) * 3) {
        void* data =
            ::mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (data == MAP_FAILED) throw std::bad_alloc();
        data_ = static_cast<std::uint8_t*>(data);
        mat_ = cv::Mat(rows, cols, CV_8UC3, data_);
    }
    ~ReleasableImage() { ::munmap(data_, bytes_); }
    ReleasableImage(const ReleasableImage&) = delete;
    ReleasableImage& operator=(const ReleasableImage&) = delete;

    cv::Mat& mat() { return mat_; }

    // Rows [0, n) will not be read or written again: their whole pages go.
    void release_rows(int n) {
        const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
        const std::size_t end = static_cast<std::size_t>(n) * row_bytes_ / page * page;
        if (end <= released_) return;
        // Advice only: pages that stay are merely held longer.
        (void)::madvise(data_ + released_, end - released_, MADV_DONTNEED);
        released_ = end;
    }

  private:
    std::size_t bytes_, row_bytes_;
    std::uint8_t* data_ = nullptr;
    cv::Mat mat_;
    std::size_t released_ = 0;
};

}  // namespace

bool run_may_stream(const std::string& output_path, FileType type, int bits, bool preview) {
    if (preview || type != FileType::PNG || bits != 8) return false;
    try {
        return writes_through_temporary(output_path);
    } catch (const std::exception&) {
        return false;  // the usual run says why
    }
}

std::optional<StreamedRun> match_png_streamed(const std::string& target_path,
                                              const std::string& output_path,
                                              const MatchParams& params,
                                              const StreamedInputs& inputs, int workers,
                                              const std::function<void(const std::string&)>& read,
                                              const std::string& run_line) {
    workers = std::max(1, workers);
    StreamedRun times;
    auto start = std::chrono::steady_clock::now();
    std::vector<std::uint8_t> file = read_image_file(target_path);
    // A target with alpha keeps it and leaves its transparent pixels out: the usual run's work.
    if (png_declares_alpha(file)) return std::nullopt;

    // The decoding first, so that a pool that cannot start threads runs it before the workers
    // that wait on its rows.
    StatsAsRowsCome stats(params, workers, inputs.pooled == nullptr);
    std::optional<DecodedImage> decoded;
    std::vector<std::function<void()>> tasks;
    tasks.emplace_back([&] {
        try {
            decoded = decode_png_in_order_in_profile(
                file, params.profile, {}, workers,
                [&stats](const cv::Mat& rows, int n) { stats.rows_final(rows, n); });
        } catch (...) {
            stats.decoding_ended(false);
            throw;
        }
        stats.decoding_ended(decoded.has_value());
    });
    // The reference's statistics meanwhile, on a thread the decoding leaves idle.
    std::optional<MatchStats> reference_taken;
    if (!inputs.reference_stats) {
        tasks.emplace_back([&] {
            reference_taken =
                match_stats_of_rgb(*inputs.reference, params.profile, params.reference_area,
                                   stats_needed(params.method), 1);
        });
    }
    for (int w = 0; w < workers; ++w) tasks.emplace_back([&stats, w] { stats.work(w); });
    run_task_pool(tasks);
    if (!decoded) return std::nullopt;
    std::vector<std::uint8_t>().swap(file);  // the matching needs only the image
    const RgbImage& target = decoded->image;

    // What read_image says of the file.
    read(read_note(target_path, params.profile, {}, decoded->colour));
    check_encodable_size(FileType::PNG, 8, target.cols(), target.rows());
    const MatchStats target_stats = inputs.pooled ? *inputs.pooled : stats.finish();
    times.decode_ms = ms_since(start);

    start = std::chrono::steady_clock::now();
    std::cout << run_line << std::endl;
    const MatchStats& reference_stats =
        inputs.reference_stats ? *inputs.reference_stats : *reference_taken;
    SafeFileReplacement output(output_path);
    ReleasableImage result(target.rows(), target.cols());
    const std::vector<PngChunk> before_data = png_profile_chunks(params.profile);
    PngRowEncoder encoder(
        rows_of(result.mat()), before_data, workers,
        [&output](std::span<const std::uint8_t> bytes) { output.write(bytes); },
        [&result](int rows) { result.release_rows(rows); });
    process_with_stats_handing_on(reference_stats, target_stats, target, params, workers,
                                  result.mat(), [&encoder](int final_rows, int worker) {
                                      return encoder.deflate_next(final_rows, worker);
                                  });
    times.process_ms = ms_since(start);

    start = std::chrono::steady_clock::now();
    encoder.finish();
    output.commit();
    times.encode_ms = ms_since(start);
    times.reference_stats = std::move(reference_taken);
    return times;
}

}  // namespace lumarix::cli
