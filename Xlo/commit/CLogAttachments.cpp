#include "CLogAttachments.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <mutex>

#include "Core/UniqueFd.h"
#include "FolderZip.h"
#include "Md5Hex.h"
#include "XloPath.h"
#include "XloUtil.h"
#include "xloConfig.h"

namespace xlo {

namespace {

std::string TempRoot()
{
    const char* folder = getenv("TMPDIR");
    return IncludeTrailingSeparator(folder != nullptr && *folder != '\0' ? folder : "/tmp");
}

std::string MakePrivateFolder(const std::string& templatePath)
{
    std::string name = templatePath;
    if (mkdtemp(&name[0]) == nullptr) return std::string();  // mode 0700
    return name + "/";
}

// A source that is not a regular file is skipped; a link is never followed:
// it could name any file this process may read, root's own included. Opened
// without waiting, so a pipe in its place does not hold the commit.
void CopyFile(const std::string& source, const std::string& destination)
{
    BaseCore::CUniqueFd in(open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat info {};
    if (in.Get() < 0 || fstat(in.Get(), &info) != 0 || !S_ISREG(info.st_mode)) return;
    BaseCore::CUniqueFd out(open(destination.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (out.Get() < 0) return;
    char block[CLogAttachments::kCopyBlockBytes];
    for (;;) {
        ssize_t got = read(in.Get(), block, sizeof(block));
        if (got <= 0) break;
        if (write(out.Get(), block, static_cast<size_t>(got)) != got) break;
    }
}

// A stamp names a file inside the work folder, never a path elsewhere.
std::string ArchiveStem(xloConfig& config)
{
    std::string stamp = config.TakeArchiveTimeStamp();
    if (stamp.empty()) return DecimalText(static_cast<uint64_t>(std::time(nullptr))) + "000";
    for (char& c : stamp) {
        if (c == '/' || c == '\\' || c == '\0') c = '_';
    }
    return stamp == "." || stamp == ".." ? "_" : stamp;
}

std::string DigestOf(const std::string& path)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return std::string();
    std::string digest = md5hex_file(file, false);
    std::fclose(file);
    return digest;
}

// PackFolder never overwrites: a taken name moves on to the next suffix.
std::string PackUnderFreeName(const std::string& folder, const std::string& base)
{
    for (unsigned attempt = 0; attempt < CLogAttachments::kMaxNameTries; ++attempt) {
        const std::string archive = base + (attempt == 0 ? std::string() : "-" + DecimalText(attempt)) + ".zip";
        struct stat info {};
        if (lstat(archive.c_str(), &info) == 0) continue;
        return PackFolder(folder, archive) == 0 ? archive : std::string();
    }
    return std::string();
}

// The process's work folder, removed when the process ends. rmdir leaves a
// folder that still holds an archive the sender has not sent and removed;
// a forked child that ends never removes its parent's folder.
class CWorkFolder {
public:
    CWorkFolder() = default;
    ~CWorkFolder()
    {
        if (!m_path.empty() && m_owner == getpid()) rmdir(m_path.c_str());
    }
    CWorkFolder(const CWorkFolder&) = delete;
    CWorkFolder& operator=(const CWorkFolder&) = delete;

    std::string Get()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        // A forked child makes its own: the parent's folder goes with the parent.
        if (m_path.empty() || m_owner != getpid()) {
            m_path = MakePrivateFolder(TempRoot() + "tmpfXXXXXX");
            m_owner = getpid();
        }
        return m_path;
    }

private:
    std::mutex m_lock;
    std::string m_path;
    pid_t m_owner = 0;
};

}  // namespace

std::string CLogAttachments::WorkFolder()
{
    static CWorkFolder folder;
    return folder.Get();
}

std::optional<tagLogArchive> CLogAttachments::Pack(const std::vector<std::string>& paths, xloConfig& config)
{
    if (paths.empty()) return std::nullopt;
    const std::string work = WorkFolder();
    if (work.empty()) return std::nullopt;
    const std::string commitFolder = MakePrivateFolder(work + "commitXXXXXX");
    if (commitFolder.empty()) return std::nullopt;
    for (const std::string& path : paths) {
        const std::string name = path.substr(path.find_last_of('/') + 1);
        if (name.empty() || name == "." || name == "..") continue;
        CopyFile(path, commitFolder + name);
    }
    std::optional<tagLogArchive> made;
    // Counted in the folder: a later empty file may have replaced a copy.
    if (FolderSize(commitFolder) > 0) {
        const std::string archive = PackUnderFreeName(commitFolder, work + ArchiveStem(config));
        if (!archive.empty() && FileSize(archive) > 0) {
            const std::string digest = DigestOf(archive);
            if (!digest.empty()) made = tagLogArchive{archive, digest};
        }
        if (!made && !archive.empty()) DeleteFile(archive);
    }
    DeleteTree(commitFolder);
    return made;
}

}  // namespace xlo
