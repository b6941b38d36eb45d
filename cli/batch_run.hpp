#pragma once
// What a batch spread over many runs needs of each one: its share of the
// targets, which targets are already done, and a report of what it did.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace lumarix::cli {

// Share i (1-based) of n: the targets, in the order of their names, whose place k
// in that order has k mod n == i - 1. Every target falls in exactly one share.
std::vector<std::string> shard_of(std::vector<std::string> targets, int i, int n);

// Whether `output` is a complete image of the size the `target` file declares:
// a regular file that decodes whole, at that size.
bool output_complete(const std::filesystem::path& output, const std::string& target);

// 64-bit FNV-1a of a regular file's bytes, as 16 hexadecimal digits; empty for anything else
// (a device or FIFO is never read back) or when it cannot be read.
std::string file_digest(const std::filesystem::path& path);

struct ReportLine {
    std::string input, output, status, message;
    double seconds = 0.0;
    std::string digest;
};
// One JSON object per line.
std::string report_text(const std::vector<ReportLine>& lines);

}  // namespace lumarix::cli
