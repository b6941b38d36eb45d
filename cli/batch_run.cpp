/*
 * Helpers that keep no state between calls: one picks the targets of a run, one judges whether an
 * earlier result can stand, and two turn finished work into a digest and report text. An output
 * that cannot be decoded counts as not done instead of ending the batch.
 */
#include "cli/batch_run.hpp"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "cli/image_files.hpp"
#include "export/image_header.hpp"

namespace lumarix::cli {
namespace {

std::vector<std::uint8_t> bytes_of(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

// The sort makes the shares independent of the order the targets were given in, so runs agree as
// long as they get the same names. With b, a, c and n = 2, share 1 is a, c and share 2 is b.
std::vector<std::string> shard_of(std::vector<std::string> targets, int i, int n) {
    std::stable_sort(targets.begin(), targets.end());
    std::vector<std::string> share;
    for (std::size_t k = 0; k < targets.size(); ++k) {
        if (static_cast<int>(k % static_cast<std::size_t>(n)) == i - 1) share.push_back(targets[k]);
    }
    return share;
}

bool output_complete(const std::filesystem::path& output, const std::string& target) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(output, ec)) return false;
    const auto in = read_image_size(bytes_of(target));
    if (!in) return false;
    try {
        const RgbImage out = read_image(output.string(), Profile::sRGB, 1);
        return out.cols() == in->width && out.rows() == in->height;
    } catch (const std::exception&) {
        return false;  // cut short, damaged, or not an image: made again
    }
}

std::string file_digest(const std::filesystem::path& path) {
    std::error_code ec;
    // A device, FIFO or descriptor written into is not read back.
    if (!std::filesystem::is_regular_file(path, ec)) return {};
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::uint64_t h = 0xcbf29ce484222325ull;
    char buf[1 << 16];
    // The last, partial block makes read fail but still counts: 70000 bytes arrive as 65536 and
    // 4464, then the next read gets 0 and ends the loop.
    while (in.read(buf, sizeof buf) || in.gcount() > 0) {
        for (std::streamsize k = 0; k < in.gcount(); ++k) {
            h = (h ^ static_cast<unsigned char>(buf[k])) * 0x100000001b3ull;
        }
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
}

std::string report_text(const std::vector<ReportLine>& lines) {
    std::string text;
    for (const ReportLine& l : lines) {
        const nlohmann::json j = {{"input", l.input},     {"output", l.output},
                                  {"status", l.status},   {"message", l.message},
                                  {"seconds", l.seconds}, {"digest", l.digest}};
        // dump escapes line breaks inside strings, so a message of several lines still takes one
        // line.
        text += j.dump() + "\n";
    }
    return text;
}

}  // namespace lumarix::cli
