#include "export/png_inflate.hpp"

#include <isa-l/igzip_lib.h>
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <memory>

#include "parallel/task_pool.hpp"

namespace lumarix {

namespace {

// The farthest back a deflate match reaches.
constexpr std::size_t kWindow = 32768;
// Bytes inflated in one pass between two hand-ons of the rows that are final.
constexpr std::size_t kStreamStep = std::size_t{1} << 20;
// A non-final stored block of kWindow bytes: its header, then LEN and NLEN, least byte first.
constexpr std::uint8_t kWindowBlock[5] = {0x00, 0x00, 0x80, 0xff, 0x7f};
// An empty final stored block, to end a stream cut at a flush.
constexpr std::uint8_t kFinalBlock[5] = {0x01, 0x00, 0x00, 0xff, 0xff};
// An empty stored block, which a flush writes: the end of a piece that the stream may be cut at.
constexpr std::uint8_t kFlushMark[4] = {0x00, 0x00, 0xff, 0xff};

struct DecompressorFree {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};
using Decompressor = std::unique_ptr<libdeflate_decompressor, DecompressorFree>;

// The stream in parts that can be inflated at once, cut after each piece whose data ends with
// a flush: a part is pieces [first, end). A stream written in one go has a single part.
struct Part {
    std::size_t first = 0, end = 0;
};

std::vector<Part> parts_of(const std::vector<std::span<const std::uint8_t>>& pieces) {
    std::vector<Part> parts;
    std::size_t first = 0;
    for (std::size_t k = 0; k + 1 < pieces.size(); ++k) {
        const auto& p = pieces[k];
        if (p.size() >= 4 && std::memcmp(p.data() + p.size() - 4, kFlushMark, 4) == 0) {
            parts.push_back({first, k + 1});
            first = k + 1;
        }
    }
    parts.push_back({first, pieces.size()});
    return parts;
}

// The two stand-in windows that a part is inflated with when the data before it is not known
// yet. They differ at every place, so a byte that comes out the same from both owes nothing to
// the window; one that differs was copied from window place p, which the pair tells:
// first = p's low byte, second = first + 1 + p's high byte.
std::uint8_t first_stand_in(std::size_t p) {
    return static_cast<std::uint8_t>(p);
}
std::uint8_t second_stand_in(std::size_t p) {
    return static_cast<std::uint8_t>(static_cast<std::size_t>(first_stand_in(p)) + 1 + (p >> 8));
}
std::size_t window_place(std::uint8_t first, std::uint8_t second) {
    return (static_cast<std::size_t>(static_cast<std::uint8_t>(second - first - 1)) << 8) | first;
}

// A byte of a part copied from the window, to be filled in from the data before the part.
struct Patch {
    std::uint32_t at;     // in the part
    std::uint16_t place;  // in the window: the data kWindow bytes before the part's start, on
};

// Room for bytes that is not cleared when made, so that only the bytes written are touched; what
// it held is not kept when it grows.
class ByteRoom {
  public:
    std::uint8_t* make(std::size_t n) {
        if (n > capacity_) {
            bytes_ = std::make_unique_for_overwrite<std::uint8_t[]>(n);
            capacity_ = n;
        }
        size_ = n;
        return bytes_.get();
    }
    void shrink(std::size_t n) { size_ = std::min(size_, n); }
    const std::uint8_t* data() const { return bytes_.get(); }
    std::size_t size() const { return size_; }

  private:
    std::unique_ptr<std::uint8_t[]> bytes_;
    std::size_t capacity_ = 0, size_ = 0;
};

struct InflatedPart {
    ByteRoom bytes;  // the part's data from `start` on (before it, what stood for its window)
    std::size_t start = 0;
    std::vector<Patch> patches;
    // Too much of the part came from the window for patches: its data (as inflated with a
    // stand-in) gives only its length, and the part is inflated again once the data before it
    // is whole.
    bool needs_window = false;

    std::span<const std::uint8_t> data() const {
        return {bytes.data() + start, bytes.size() - start};
    }
};

// One thread's decompressor and buffers.
class PartInflater {
  public:
    bool ok() const { return bool(d_); }

    // Inflates `part` with the two stand-in windows; false when it is not a whole run of deflate
    // blocks or needs more than `most` bytes.
    bool inflate(const std::vector<std::span<const std::uint8_t>>& pieces, const Part& part,
                 bool first_part, bool last_part, std::size_t most, InflatedPart& result) {
        if (!gather(pieces, part, first_part, last_part)) return false;
        const std::size_t header = first_part ? 2 : 0;  // the zlib stream's own header
        if (first_part) {
            result.start = 0;
            return run(header, most, result.bytes);
        }
        // The first stand-in's data is the part's, once patched; the second's only tells where.
        for (std::size_t p = 0; p < kWindow; ++p) in_[5 + p] = first_stand_in(p);
        if (!run(0, most + kWindow, result.bytes) || result.bytes.size() < kWindow) return false;
        result.start = kWindow;
        for (std::size_t p = 0; p < kWindow; ++p) in_[5 + p] = second_stand_in(p);
        if (!run(0, most + kWindow, second_) || second_.size() != result.bytes.size()) {
            return false;
        }
        const std::size_t n = result.bytes.size() - kWindow;
        // Far more patches than a part of photographic data has (a flat part copies most of
        // itself from the window): such a part is inflated again once its window is known,
        // which costs less than this.
        const std::size_t most_patches = n / 8 + 64;
        result.patches.clear();
        result.needs_window = false;
        const std::uint8_t* a = result.bytes.data() + kWindow;
        const std::uint8_t* b = second_.data() + kWindow;
        for (std::size_t i = 0; i < n; ++i) {
            if (a[i] == b[i]) continue;
            if (result.patches.size() == most_patches) {
                result.patches = {};
                result.needs_window = true;
                return true;
            }
            result.patches.push_back({static_cast<std::uint32_t>(i),
                                      static_cast<std::uint16_t>(window_place(a[i], b[i]))});
        }
        return true;
    }

    // Makes the data of a part inflated with stand-ins whole at `to`, where the data before it
    // ends and where its data as inflated has been copied unless it needs the window: its
    // patches applied, or the part inflated again after the window.
    bool place(const std::vector<std::span<const std::uint8_t>>& pieces, const Part& part,
               bool last_part, const InflatedPart& inflated, std::uint8_t* to) {
        const std::uint8_t* window = to - kWindow;
        if (!inflated.needs_window) {
            for (const Patch& patch : inflated.patches) to[patch.at] = window[patch.place];
            return true;
        }
        const std::size_t n = inflated.data().size();
        if (!gather(pieces, part, false, last_part)) return false;
        std::memcpy(in_.data() + sizeof kWindowBlock, window, kWindow);
        if (!run(0, n + kWindow, second_) || second_.size() != n + kWindow) return false;
        std::memcpy(to, second_.data() + kWindow, n);
        return true;
    }

  private:
    // Gathers the part's deflate data into in_: after a stored block of kWindow bytes for its
    // window (left for the caller to fill) unless it is the first, and ended by an empty final
    // block unless it is the last (whose Adler-32 is left out, for the caller to check).
    bool gather(const std::vector<std::span<const std::uint8_t>>& pieces, const Part& part,
                bool first_part, bool last_part) {
        in_.clear();
        if (!first_part) {
            in_.resize(sizeof kWindowBlock + kWindow);
            std::memcpy(in_.data(), kWindowBlock, sizeof kWindowBlock);
        }
        for (std::size_t k = part.first; k < part.end; ++k) {
            in_.insert(in_.end(), pieces[k].begin(), pieces[k].end());
        }
        const std::size_t header = first_part ? 2 : 0;
        if (last_part) {
            if (in_.size() < header + 4) return false;
            in_.resize(in_.size() - 4);  // its Adler-32, checked by the caller
        } else {
            in_.insert(in_.end(), std::begin(kFinalBlock), std::end(kFinalBlock));
        }
        return true;
    }

    bool run(std::size_t skip, std::size_t most, ByteRoom& out) {
        std::size_t room = std::min(most, 2 * in_.size() + kWindow);
        for (;;) {
            std::uint8_t* to = out.make(room);
            std::size_t used = 0, made = 0;
            const libdeflate_result result = libdeflate_deflate_decompress_ex(
                d_.get(), in_.data() + skip, in_.size() - skip, to, room, &used, &made);
            if (result == LIBDEFLATE_SUCCESS) {
                out.shrink(made);
                return used == in_.size() - skip;
            }
            if (result != LIBDEFLATE_INSUFFICIENT_SPACE || room >= most) return false;
            room = std::min(most, 2 * room);
        }
    }

    Decompressor d_{libdeflate_alloc_decompressor()};
    std::vector<std::uint8_t> in_;
    ByteRoom second_;
};

bool valid_zlib_header(std::span<const std::uint8_t> first_piece) {
    if (first_piece.size() < 2) return false;
    const unsigned cmf = first_piece[0], flg = first_piece[1];
    return (cmf & 0x0f) == 8 && (cmf >> 4) <= 7 && ((cmf << 8) | flg) % 31 == 0 &&
           (flg & 0x20) == 0;
}

// Inflates the parts on up to `workers` threads; false when any part fails, the parts do not
// fill `out` exactly, or the Adler-32 is wrong.
bool inflate_parts(const std::vector<std::span<const std::uint8_t>>& pieces,
                   const std::vector<Part>& parts, std::span<std::uint8_t> out, int workers) {
    if (!valid_zlib_header(pieces.front()) || pieces.back().size() < 4) return false;
    std::vector<InflatedPart> inflated(parts.size());
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    const auto work = [&] {
        PartInflater inflater;
        if (!inflater.ok()) {
            failed = true;
            return;
        }
        for (std::size_t j; !failed && (j = next.fetch_add(1)) < parts.size();) {
            if (!inflater.inflate(pieces, parts[j], j == 0, j + 1 == parts.size(), out.size(),
                                  inflated[j])) {
                failed = true;
            }
        }
    };
    const std::size_t threads = std::min(parts.size(), static_cast<std::size_t>(workers));
    run_task_pool(std::vector<std::function<void()>>(threads, work));
    if (failed) return false;

    std::vector<std::size_t> offset(parts.size() + 1, 0);
    for (std::size_t j = 0; j < parts.size(); ++j) {
        offset[j + 1] = offset[j] + inflated[j].data().size();
        if (offset[j + 1] > out.size()) return false;
    }
    if (offset.back() != out.size()) return false;
    std::vector<uLong> checks(parts.size());
    const auto place = [&](std::size_t j) {
        if (inflated[j].needs_window) return;  // its length is kept for placing
        const std::span<const std::uint8_t> data = inflated[j].data();
        std::memcpy(out.data() + offset[j], data.data(), data.size());
        inflated[j].bytes = {};
    };
    {
        std::vector<std::function<void()>> copies;
        for (std::size_t j = 0; j < parts.size(); ++j) copies.emplace_back([&, j] { place(j); });
        run_task_pool(copies);
    }
    // In order, so that the data a part's window copies from is whole.
    PartInflater placer;
    for (std::size_t j = 1; j < parts.size(); ++j) {
        if (offset[j] < kWindow) return false;  // a match from before the stream's start
        if (!placer.place(pieces, parts[j], j + 1 == parts.size(), inflated[j],
                          out.data() + offset[j])) {
            return false;
        }
    }
    {
        std::vector<std::function<void()>> sums;
        for (std::size_t j = 0; j < parts.size(); ++j) {
            sums.emplace_back([&, j] {
                checks[j] =
                    libdeflate_adler32(1, out.data() + offset[j], offset[j + 1] - offset[j]);
            });
        }
        run_task_pool(sums);
    }
    uLong check = checks[0];
    for (std::size_t j = 1; j < parts.size(); ++j) {
        check = adler32_combine(check, checks[j], static_cast<z_off_t>(offset[j + 1] - offset[j]));
    }
    const std::uint8_t* stored = pieces.back().data() + pieces.back().size() - 4;
    const std::uint32_t expected = (std::uint32_t{stored[0]} << 24) |
                                   (std::uint32_t{stored[1]} << 16) |
                                   (std::uint32_t{stored[2]} << 8) | std::uint32_t{stored[3]};
    return check == expected;
}

std::uint32_t stored_adler(const std::vector<std::span<const std::uint8_t>>& pieces) {
    const std::uint8_t* stored = pieces.back().data() + pieces.back().size() - 4;
    return (std::uint32_t{stored[0]} << 24) | (std::uint32_t{stored[1]} << 16) |
           (std::uint32_t{stored[2]} << 8) | std::uint32_t{stored[3]};
}

}  // namespace

bool inflate_png_data_as_parts_come(const std::vector<std::span<const std::uint8_t>>& pieces,
                                    std::span<std::uint8_t> out, int workers,
                                    std::atomic<std::size_t>& ready,
                                    const std::function<void(std::size_t)>& pieces_read) {
    if (pieces.empty() || !valid_zlib_header(pieces.front()) || pieces.back().size() < 4) {
        return false;
    }
    const std::vector<Part> parts = parts_of(pieces);
    if (parts.size() < 2) return false;
    std::vector<InflatedPart> inflated(parts.size());
    std::vector<std::atomic<bool>> done(parts.size());
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    // Counts the parts inflated or failed, for the placing thread to wait on.
    std::atomic<std::size_t> events{0};
    // The parts placed, for inflating threads to wait on: once the placing has started, a part
    // is inflated only when few enough are waiting to be placed, so that the inflated parts held
    // at once stay few however far the inflating could run ahead. Before then nothing waits (a
    // pool that cannot start threads runs the placing last).
    std::atomic<std::size_t> parts_placed{0};
    std::atomic<bool> placing{false};
    const std::size_t most_ahead = static_cast<std::size_t>(std::max(1, workers)) + 2;
    const auto wait_for_room = [&](std::size_t j) {
        std::size_t have = parts_placed.load(std::memory_order_acquire);
        while (placing.load(std::memory_order_acquire) && !failed && j >= have + most_ahead) {
            parts_placed.wait(have, std::memory_order_acquire);
            have = parts_placed.load(std::memory_order_acquire);
        }
    };
    const auto inflate = [&] {
        PartInflater inflater;
        if (!inflater.ok()) failed = true;
        for (std::size_t j; !failed && (j = next.fetch_add(1)) < parts.size();) {
            wait_for_room(j);
            if (inflater.inflate(pieces, parts[j], j == 0, j + 1 == parts.size(), out.size(),
                                 inflated[j])) {
                done[j].store(true, std::memory_order_release);
            } else {
                failed = true;
            }
            events.fetch_add(1, std::memory_order_release);
            events.notify_all();
        }
        events.fetch_add(1, std::memory_order_release);  // in case no part was taken
        events.notify_all();
    };
    bool placed = false;
    // Places the parts in order, each as soon as it is inflated and the data before it whole.
    const auto place = [&] {
        placing.store(true, std::memory_order_release);
        // Whatever way it ends, no inflating thread waits for it any longer.
        struct Ended {
            std::atomic<bool>& placing;
            std::atomic<std::size_t>& parts_placed;
            ~Ended() {
                placing.store(false, std::memory_order_release);
                parts_placed.fetch_add(1, std::memory_order_release);
                parts_placed.notify_all();
            }
        } ended{placing, parts_placed};
        std::size_t offset = 0;
        std::uint32_t check = 1;
        PartInflater placer;
        for (std::size_t j = 0; j < parts.size(); ++j) {
            std::size_t seen = events.load(std::memory_order_acquire);
            while (!done[j].load(std::memory_order_acquire) && !failed) {
                events.wait(seen, std::memory_order_acquire);
                seen = events.load(std::memory_order_acquire);
            }
            if (failed) return;
            InflatedPart& part = inflated[j];
            const std::span<const std::uint8_t> data = part.data();
            if (data.size() > out.size() - offset || (j > 0 && offset < kWindow)) {
                failed = true;
                return;
            }
            std::uint8_t* to = out.data() + offset;
            if (!part.needs_window) std::memcpy(to, data.data(), data.size());
            if (j > 0 && !placer.place(pieces, parts[j], j + 1 == parts.size(), part, to)) {
                failed = true;
                return;
            }
            check = libdeflate_adler32(check, to, data.size());
            offset += data.size();
            part = {};
            parts_placed.store(j + 1, std::memory_order_release);
            parts_placed.notify_all();
            // A part is taken in order and read whole before it is inflated: every part up to
            // this one has been read.
            if (pieces_read) pieces_read(parts[j].end);
            if (j + 1 < parts.size()) {
                ready.store(offset, std::memory_order_release);
                ready.notify_all();
            }
        }
        placed = offset == out.size() && check == stored_adler(pieces);
    };
    // The inflating tasks come first, so that a pool that runs them one after another (when it
    // cannot start threads) finishes them before it places.
    std::vector<std::function<void()>> tasks(
        static_cast<std::size_t>(
            std::max(1, std::min(workers - 1, static_cast<int>(parts.size())))),
        inflate);
    tasks.emplace_back(place);
    run_task_pool(tasks);
    return placed && !failed;
}

bool inflate_png_stream(const std::vector<std::span<const std::uint8_t>>& pieces,
                        std::span<std::uint8_t> out, std::atomic<std::size_t>* ready,
                        const std::function<void(std::size_t)>& pieces_read) {
    if (pieces.empty() || !valid_zlib_header(pieces.front())) return false;
    // Its tables and history (about 90 KiB): not on the stack.
    const auto state = std::make_unique<inflate_state>();
    isal_inflate_init(state.get());
    state->crc_flag = ISAL_ZLIB;  // the header read, the Adler-32 checked
    std::size_t next_piece = 0;
    // Inflates into next_out until it is full or the stream ends; false for damage, or for input
    // that ends before the stream does.
    const auto run = [&] {
        for (;;) {
            while (state->avail_in == 0 && next_piece < pieces.size()) {
                state->next_in = const_cast<std::uint8_t*>(pieces[next_piece].data());
                state->avail_in = static_cast<std::uint32_t>(pieces[next_piece].size());
                ++next_piece;
            }
            const std::uint32_t room = state->avail_out, left = state->avail_in;
            if (isal_inflate(state.get()) != ISAL_DECOMP_OK) return false;
            if (state->block_state == ISAL_BLOCK_FINISH || state->avail_out == 0) return true;
            // Nothing taken and nothing made: stuck, unless the next piece is still to come.
            const bool moved = state->avail_out != room || state->avail_in != left;
            if (!moved && (state->avail_in > 0 || next_piece == pieces.size())) return false;
        }
    };
    std::size_t done = 0;
    while (done < out.size() && state->block_state != ISAL_BLOCK_FINISH) {
        state->next_out = out.data() + done;
        state->avail_out = static_cast<std::uint32_t>(std::min(kStreamStep, out.size() - done));
        if (!run()) return false;
        done = state->total_out;
        if (done < out.size() && ready) {
            ready->store(done, std::memory_order_release);
            ready->notify_all();
        }
        if (pieces_read) pieces_read(state->avail_in > 0 ? next_piece - 1 : next_piece);
    }
    if (state->block_state != ISAL_BLOCK_FINISH) {
        // `out` is full: the stream must end here, making nothing more. The room is placed after
        // a window of its own, which a match the stream should not hold may read.
        std::vector<std::uint8_t> beyond(kWindow + 64);
        state->next_out = beyond.data() + kWindow;
        state->avail_out = 64;
        if (!run() || state->avail_out != 64 || state->block_state != ISAL_BLOCK_FINISH) {
            return false;
        }
    }
    // All of its input used, and `out` filled.
    return done == out.size() && state->avail_in == 0 && next_piece == pieces.size();
}

bool png_data_cut_by_flushes(const std::vector<std::span<const std::uint8_t>>& pieces) {
    return !pieces.empty() && parts_of(pieces).size() > 1;
}

bool inflate_png_data(const std::vector<std::span<const std::uint8_t>>& pieces,
                      std::span<std::uint8_t> out, int workers) {
    if (pieces.empty()) return false;
    // Each part is inflated twice; on fewer than three threads one pass over the whole costs no
    // more.
    if (workers >= 3) {
        const std::vector<Part> parts = parts_of(pieces);
        if (parts.size() > 1 && inflate_parts(pieces, parts, out, workers)) return true;
    }
    return inflate_png_stream(pieces, out);
}

}  // namespace lumarix
