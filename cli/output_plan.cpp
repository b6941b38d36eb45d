/*
 * Turns the list of targets into output paths, and refuses a run whose writes would land on each
 * other or on a file it reads. plan_outputs only builds paths; its result, index for index with
 * the targets, is what the two clash checks take. Both compare files through FileKey, which asks
 * the file system what a path really names, so their answer holds for the moment they run. Each
 * check throws at the first problem it meets.
 */
#include "cli/output_plan.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "cli/match_options.hpp"

namespace lumarix::cli {

namespace fs = std::filesystem;

namespace {

// What a path is, to tell when two paths are one file: the file itself when it exists (through
// links and other spellings, hard links included), otherwise the path it would be created at.
struct FileKey {
    // Device and inode, set only when stat succeeds. stat follows links, so a link and the file it
    // points to get the same pair.
    std::optional<std::pair<dev_t, ino_t>> file;
    std::string path;

    explicit FileKey(const fs::path& p) {
        struct stat info {};
        if (::stat(p.c_str(), &info) == 0) file = std::pair{info.st_dev, info.st_ino};
        std::error_code ec;
        // Resolves links in the part of the path that exists and tidies the rest, so a file not
        // yet created still compares equal under two spellings: out/../new.png and new.png give
        // one path. On an error the next line falls back to tidying the text alone, without
        // resolving links.
        const fs::path canonical = fs::weakly_canonical(fs::absolute(p, ec), ec);
        path = ec ? fs::absolute(p, ec).lexically_normal().string() : canonical.string();
    }
    bool operator==(const FileKey& other) const {
        // Identity decides only when both files exist, which is what catches hard links; if either
        // is missing, the resolved paths are compared instead.
        if (file && other.file) return *file == *other.file;
        return path == other.path;
    }
};

}  // namespace

std::vector<fs::path> plan_outputs(const std::vector<std::string>& targets,
                                   const std::string& output, bool output_is_folder,
                                   const OutputFormat& format) {
    std::vector<fs::path> outputs;
    outputs.reserve(targets.size());
    for (const std::string& target : targets) {
        // stem() drops the folder and the last extension only: with an ext of ".png", a/x.y.tga
        // becomes x.y.png in the folder. Without a folder every target gets the same path, which
        // check_output_clashes refuses for two or more targets.
        outputs.push_back(output_is_folder ? fs::path(output) / (fs::path(target).stem().string() +
                                                                 std::string(format.record->ext))
                                           : fs::path(output));
    }
    return outputs;
}

void check_output_clashes(const std::vector<RunInput>& inputs,
                          const std::vector<std::string>& targets,
                          const std::vector<fs::path>& outputs) {
    std::vector<FileKey> read;
    for (const RunInput& input : inputs) read.emplace_back(input.path);
    std::vector<FileKey> target_keys;
    for (const std::string& target : targets) target_keys.emplace_back(target);
    std::vector<FileKey> written;
    for (const fs::path& output : outputs) written.emplace_back(output);

    // `i` indexes both lists, so `outputs` must not be longer than `targets`.
    const auto refuse = [&](std::size_t i, const std::string& what) {
        throw UsageError("the output of " + targets[i] + ", " + outputs[i].string() + ", is " +
                         what + ", which it would overwrite");
    };
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        // Looking only at earlier outputs compares each pair once and never an output with itself.
        for (std::size_t j = 0; j < i; ++j) {
            if (written[j] == written[i]) {
                throw UsageError("targets " + targets[j] + " and " + targets[i] +
                                 " would both be written to " + outputs[i].string());
            }
        }
        for (std::size_t k = 0; k < inputs.size(); ++k) {
            if (written[i] == read[k]) refuse(i, inputs[k].what + " " + inputs[k].path);
        }
        for (std::size_t j = 0; j < targets.size(); ++j) {
            // A target's own output is skipped here and left to the last loop.
            if (j != i && written[i] == target_keys[j]) refuse(i, "the target " + targets[j]);
        }
    }
    // Last, so that a batch whose outputs clash otherwise is told that first.
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        if (written[i] == target_keys[i]) refuse(i, "that target itself");
    }
}

void check_side_outputs(const std::vector<SideOutput>& side, const std::vector<RunInput>& inputs,
                        const std::vector<std::string>& targets,
                        const std::vector<fs::path>& outputs) {
    for (std::size_t i = 0; i < side.size(); ++i) {
        const FileKey written(side[i].path);
        const auto refuse = [&](const std::string& what) {
            throw UsageError(side[i].option + " " + side[i].path + " is " + what +
                             ", which it would overwrite");
        };
        for (const RunInput& input : inputs) {
            if (written == FileKey(input.path)) refuse(input.what + " " + input.path);
        }
        for (const std::string& target : targets) {
            if (written == FileKey(target)) refuse("the target " + target);
        }
        for (std::size_t k = 0; k < outputs.size(); ++k) {
            if (written == FileKey(outputs[k])) {
                // Names the target by the output's index, so the two lists must run in parallel
                // here too.
                refuse("the output of " + targets[k] + ", " + outputs[k].string());
            }
        }
        // Only earlier side outputs are compared, so of two options given one path, the later is
        // the one refused.
        for (std::size_t j = 0; j < i; ++j) {
            if (written == FileKey(side[j].path)) {
                refuse("also given to " + side[j].option);
            }
        }
    }
}

void check_output_folder(const fs::path& output) {
    const fs::path folder = output.parent_path();
    // A bare name such as x.png has no parent path and goes into the current folder, so there is
    // nothing to check.
    if (folder.empty()) return;
    struct stat info {};
    const int status = ::stat(folder.c_str(), &info);
    if (status == 0 && S_ISDIR(info.st_mode)) return;
    // errno means something only after a failed stat, and is saved before the string work below
    // can change it. 0 marks a path that exists but is no folder: for a.txt/x.png the folder is
    // a.txt itself, giving case 0, while a.txt/sub/x.png fails with ENOTDIR.
    const int error = status == 0 ? 0 : errno;
    std::string why;
    switch (error) {
        case 0:
            why = S_ISREG(info.st_mode) ? "is a file, not a folder" : "is not a folder";
            break;
        case ENOENT:
            why = "does not exist";
            break;
        case ENOTDIR:
            why = "cannot be reached: its path goes through a file, not a folder";
            break;
        case EACCES:
            why = "cannot be reached: a folder on its path may not be searched (permission denied)";
            break;
        case ENAMETOOLONG:
            why = "cannot be reached: its path is too long for the system (at most " +
                  std::to_string(PATH_MAX) + " bytes, " + std::to_string(NAME_MAX) +
                  " for a name in it)";
            break;
        case ELOOP:
            why = "cannot be reached: its path has a loop of symbolic links";
            break;
        default:
            why = "cannot be reached (" + std::string(std::strerror(error)) + ")";
            break;
    }
    throw std::runtime_error("the output folder " + why + ": " + folder.string());
}

}  // namespace lumarix::cli
