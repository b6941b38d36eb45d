#pragma once
// How far the decoding or encoding of one file has got, for whoever shows it while it runs.
// A reader that can count its work adds its parts to parts_total once it knows them (rows to
// unfilter, chunks to deflate) and counts each as it is done; one that cannot leaves both at 0.
// Any thread may read the counters at any time; the codecs only ever add.
//
// `stop`, set by the owner before the work begins, is looked at by an encoder between its
// chunks and by a decoder between its parts (rows, strips, passes): once it has been requested
// the encoding ends with WriteStopped, the decoding with ReadStopped.

#include <atomic>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <stop_token>

namespace lumarix {

struct FileProgress {
    std::atomic<std::int64_t> parts_total{0};
    std::atomic<std::int64_t> parts_done{0};
    std::stop_token stop;

    // done / total, 0 to 1; nothing while no total is known.
    std::optional<double> fraction() const {
        const std::int64_t total = parts_total.load(std::memory_order_relaxed);
        if (total <= 0) return std::nullopt;
        const std::int64_t done = parts_done.load(std::memory_order_relaxed);
        return static_cast<double>(done < total ? done : total) / static_cast<double>(total);
    }
};

// A write that was asked to stop before it touched the file.
class WriteStopped : public std::runtime_error {
  public:
    WriteStopped() : std::runtime_error("the save was stopped") {}
};

// A read that was asked to stop before it had decoded the whole file.
class ReadStopped : public std::runtime_error {
  public:
    ReadStopped() : std::runtime_error("the load was stopped") {}
};

// Whether the owner of `progress`, when there is one, has asked the work to stop.
inline bool stop_asked(const FileProgress* progress) {
    return progress && progress->stop.stop_requested();
}
// Ends a decoding whose owner has asked it to stop.
inline void throw_if_read_stopped(const FileProgress* progress) {
    if (stop_asked(progress)) throw ReadStopped();
}

// Adds `parts` to the total of `progress`, when there is one.
inline void add_parts_total(FileProgress* progress, std::int64_t parts) {
    if (progress) progress->parts_total.fetch_add(parts, std::memory_order_relaxed);
}
// Counts `parts` done on `progress`, when there is one.
inline void add_parts_done(FileProgress* progress, std::int64_t parts = 1) {
    if (progress) progress->parts_done.fetch_add(parts, std::memory_order_relaxed);
}

}  // namespace lumarix
