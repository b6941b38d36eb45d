/*
 * Walks a JPEG's marker segments and then its scan data, noting byte offsets without decoding any
 * samples. Those offsets drive the second step, which copies the header and a run of intervals
 * into a new buffer, then patches the height and the restart numbers there. The layout holds
 * positions only, so both steps must be given the same bytes.
 */
#include "export/jpeg_restarts.hpp"

namespace lumarix {

namespace {

bool is_restart(std::uint8_t b) {
    return b >= 0xd0 && b <= 0xd7;
}

}  // namespace

std::optional<RestartLayout> find_restart_layout(std::span<const std::uint8_t> b) {
    RestartLayout layout;
    bool frame = false;
    bool restarts = false;
    // The walk starts past the two-byte start marker, which is not checked here.
    std::size_t at = 2;
    // The segments before the scan: one frame header, a restart interval, the scan header.
    while (true) {
        if (at + 4 > b.size() || b[at] != 0xff) return std::nullopt;
        const std::uint8_t marker = b[at + 1];
        if (marker == 0xff) {
            ++at;
            continue;
        }
        const std::size_t length = std::size_t{b[at + 2]} << 8 | b[at + 3];
        if (length < 2 || at + 2 + length > b.size()) return std::nullopt;
        // C4, C8 and CC lie in this range but are not frame headers.
        if (marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 &&
            marker != 0xcc) {
            if (frame || length < 8) return std::nullopt;
            frame = true;
            // The height follows the marker (2 bytes), the length (2) and the sample precision
            // (1); the minimum length of 8 keeps it inside the segment.
            layout.sof_height_at = at + 5;
        } else if (marker == 0xdd) {
            restarts = length == 4 && (b[at + 4] != 0 || b[at + 5] != 0);
        } else if (marker == 0xda) {
            layout.data_begin = at + 2 + length;
            break;
        } else if (marker == 0xd9 || marker == 0xd8 || is_restart(marker) || marker == 0x01) {
            return std::nullopt;
        }
        at += 2 + length;
    }
    if (!frame || !restarts) return std::nullopt;
    // The coded data: restart markers between intervals, up to the first other marker.
    layout.begins.push_back(layout.data_begin);
    for (std::size_t i = layout.data_begin; i + 1 < b.size();) {
        if (b[i] != 0xff) {
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        while (j < b.size() && b[j] == 0xff) ++j;  // fill bytes
        if (j == b.size()) break;
        // FF 00 is a coded FF byte, not a marker.
        if (b[j] == 0x00) {
            i = j + 1;
        } else if (is_restart(b[j])) {
            layout.marker_ends.push_back(j + 1);
            layout.begins.push_back(j + 1);
            i = j + 1;
        } else {
            break;
        }
    }
    if (layout.begins.size() < 2) return std::nullopt;
    return layout;
}

std::vector<std::uint8_t> restart_band_file(std::span<const std::uint8_t> b,
                                            const RestartLayout& layout, std::size_t first,
                                            std::size_t last, std::uint16_t height) {
    const bool to_the_end = last == layout.begins.size();
    // Stepping back 2 leaves out the restart marker that closes the run, so `last` must be greater
    // than `first`.
    const std::size_t end = to_the_end ? b.size() : layout.marker_ends[last - 1] - 2;
    std::vector<std::uint8_t> out;
    out.reserve(layout.data_begin + end - layout.begins[first] + 2);
    out.insert(out.end(), b.begin(), b.begin() + static_cast<long>(layout.data_begin));
    out[layout.sof_height_at] = static_cast<std::uint8_t>(height >> 8);
    out[layout.sof_height_at + 1] = static_cast<std::uint8_t>(height & 0xff);
    // This may wrap below zero, as `begins[first]` is at least `data_begin`; adding it to an
    // offset wraps back to the right index.
    const std::size_t shift = out.size() - layout.begins[first];
    out.insert(out.end(), b.begin() + static_cast<long>(layout.begins[first]),
               b.begin() + static_cast<long>(end));
    // The decoder expects the markers numbered from 0 again.
    for (std::size_t i = first; i + 1 < last; ++i) {
        // With intervals 3 to 5 (`first` 3, `last` 6), the two markers kept become D0 and D1.
        out[layout.marker_ends[i] - 1 + shift] =
            static_cast<std::uint8_t>(0xd0 + ((i - first) & 7));
    }
    if (!to_the_end) {
        out.push_back(0xff);
        out.push_back(0xd9);
    }
    return out;
}

}  // namespace lumarix
