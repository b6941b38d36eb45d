#pragma once
// Inflating the image data of a PNG file.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace lumarix {

// Inflates the zlib stream held in `pieces` (the IDAT chunks' data, in order) into `out`, whose
// size is what the image header calls for. True when the stream is whole, its Adler-32 right,
// and it fills `out` exactly, using all of its input; false for anything else, `out` then
// holding no meaning. A stream cut by flushes at the ends of its chunks (as our encoder writes
// it) is inflated in parts on up to `workers` threads; any other in one pass (inflate_png_stream).
bool inflate_png_data(const std::vector<std::span<const std::uint8_t>>& pieces,
                      std::span<std::uint8_t> out, int workers);

// Inflates the zlib stream held in `pieces` in one pass on the calling thread, straight from the
// chunks' data into `out`, checked as inflate_png_data checks it. With `ready`, after each step of
// about a mebibyte but the last, `ready` is set (release) to the count of bytes of `out` that are
// final, and notified, so that other threads can take the rows as they come; the inflating may
// still read the 32 KiB before that count. `pieces_read`, when given, is told (n rising) after each
// step that pieces [0, n) will not be read again.
bool inflate_png_stream(const std::vector<std::span<const std::uint8_t>>& pieces,
                        std::span<std::uint8_t> out, std::atomic<std::size_t>* ready = nullptr,
                        const std::function<void(std::size_t)>& pieces_read = {});

// Whether the stream held in `pieces` is cut by flushes at the ends of some of its chunks, as our
// encoder writes it: the parts between the cuts can then be inflated at once.
bool png_data_cut_by_flushes(const std::vector<std::span<const std::uint8_t>>& pieces);

// Inflates a stream cut by flushes at the ends of its chunks in its parts, at once on up to
// `workers` - 1 threads, as inflate_png_data does them, while one more places them in order as
// each comes, so that other threads can take the rows as they come: after each part but the last,
// `ready` is set (release) to the count of bytes of `out` that are final, and notified; the
// placing of the next part still reads the 32 KiB before that count. True as inflate_png_data;
// false also for a stream not cut so (or with too many matches into the data before its parts),
// and `ready` is then not set again. `pieces_read`, when given, is told (on the placing thread,
// n rising) that pieces [0, n) will not be read again.
bool inflate_png_data_as_parts_come(const std::vector<std::span<const std::uint8_t>>& pieces,
                                    std::span<std::uint8_t> out, int workers,
                                    std::atomic<std::size_t>& ready,
                                    const std::function<void(std::size_t)>& pieces_read = {});

}  // namespace lumarix
