/*
 * Names the output of each target and refuses plans in which one write would destroy another
 * result or a file still to be read. Paths are compared as files and not as text, through a key
 * built once for the reference, each input and each output. Nothing is created here, so the keys
 * describe the disk as it is before the run.
 */
#include "cli/output_plan.hpp"

#include <sys/stat.h>

#include <optional>
#include <system_error>

#include "cli/match_options.hpp"

namespace lumarix::cli {

namespace fs = std::filesystem;

namespace {

// What a path is, to tell when two paths are one file: the file itself when it exists (through
// links and other spellings, hard links included), otherwise the path it would be created at.
struct FileKey {
    // Device and inode number; empty when stat fails, as for an output not yet created.
    std::optional<std::pair<dev_t, ino_t>> file;
    std::string path;

    explicit FileKey(const fs::path& p) {
        struct stat info {};
        if (::stat(p.c_str(), &info) == 0) file = std::pair{info.st_dev, info.st_ino};
        std::error_code ec;
        // Resolves the part of the path that exists and tidies the rest, so out/../x.png and x.png
        // agree before either exists. On an error the path is only tidied as text.
        const fs::path canonical = fs::weakly_canonical(fs::absolute(p, ec), ec);
        path = ec ? fs::absolute(p, ec).lexically_normal().string() : canonical.string();
    }
    bool operator==(const FileKey& other) const {
        // Two existing files are judged by identity alone, which is how hard links with different
        // paths match.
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
        // Only the last extension is dropped: a/x.v2.tga keeps x.v2 and gets the format's own
        // extension.
        outputs.push_back(output_is_folder ? fs::path(output) / (fs::path(target).stem().string() +
                                                                 std::string(format.record->ext))
                                           : fs::path(output));
    }
    return outputs;
}

void check_output_clashes(const std::string& reference, const std::vector<std::string>& targets,
                          const std::vector<fs::path>& outputs) {
    const FileKey reference_key(reference);
    std::vector<FileKey> inputs;
    for (const std::string& target : targets) inputs.emplace_back(target);
    std::vector<FileKey> written;
    for (const fs::path& output : outputs) written.emplace_back(output);

    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const std::string out = outputs[i].string();
        // Looks only at earlier outputs, so each pair is compared once.
        for (std::size_t j = 0; j < i; ++j) {
            if (written[j] == written[i]) {
                throw UsageError("targets " + targets[j] + " and " + targets[i] +
                                 " would both be written to " + out);
            }
        }
        if (written[i] == reference_key) {
            throw UsageError("the output of " + targets[i] + ", " + out +
                             ", is the reference image");
        }
        for (std::size_t j = 0; j < targets.size(); ++j) {
            if (j != i && written[i] == inputs[j]) {
                throw UsageError("the output of " + targets[i] + ", " + out + ", is the target " +
                                 targets[j] + ", which it would overwrite");
            }
        }
    }
}

}  // namespace lumarix::cli
