// Packs the files a function log names into one zip archive that travels
// with its report: the files are copied into a fresh folder, the folder is
// zipped, and the archive's digest goes into the report's body. Archives
// live in one private work folder per process (mode 0700); the sender
// program removes each archive once it has sent it, and the folder goes
// when the process ends, unless an archive still waits in it.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace xlo {

class xloConfig;

struct tagLogArchive {
    std::string path;
    std::string digest;  // lower-case MD5 text of the archive's bytes
};

class CLogAttachments {
public:
    static constexpr size_t kCopyBlockBytes = 4096;
    // Archive names taken already get "-1", "-2"... up to this many tries.
    static constexpr unsigned kMaxNameTries = 1000;

    // Nothing when no byte could be copied or the archive failed. Missing,
    // unreadable or non-regular files and links are skipped; a later file of the same
    // name replaces an earlier one. Uses up the archive time stamp.
    static std::optional<tagLogArchive> Pack(const std::vector<std::string>& paths, xloConfig& config);
    // The process's work folder, made on first use; "" when it cannot be made.
    static std::string WorkFolder();
};

}  // namespace xlo
