/*
 * Does the file work for the settings store. It opens only regular files for reading and reads
 * them up to a size limit. It tests whether a file holds settings and moves an unreadable one
 * aside without overwriting anything. It replaces a file by writing a temporary beside it,
 * flushing it to disk and renaming it over the old name.
 */
#include "SettingsFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "noreplace/RenameNoReplace.h"

namespace SettingCore {
namespace {

// Permission bits for a file that had no regular predecessor.
constexpr mode_t kNewFileMode = 0644;

bool WriteAll(int fd, std::string_view contents)
{
    while (!contents.empty()) {
        ssize_t written = write(fd, contents.data(), contents.size());
        if (written < 0 && errno == EINTR) continue;
        // A write of zero bytes counts as failure, so the loop cannot spin without making
        // progress.
        if (written <= 0) return false;
        contents.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

bool TakeOverAttributes(int fd, const std::string& path)
{
    struct stat old;
    // With no regular file at path there is nothing to take over, and the new file gets
    // kNewFileMode.
    if (stat(path.c_str(), &old) != 0 || !S_ISREG(old.st_mode)) return fchmod(fd, kNewFileMode) == 0;
    // Only an administrator may hand the file back to its owner; anyone else
    // writes their own file, so a refusal is no failure.
    int refused = fchown(fd, old.st_uid, old.st_gid);
    (void)refused;
    // The mask keeps the permission, setuid, setgid and sticky bits and drops the file-type bits.
    return fchmod(fd, old.st_mode & 07777) == 0;
}

}  // namespace

FilePtr OpenForReading(const std::string& path)
{
    // Without O_NONBLOCK, opening a named pipe would wait for a writer forever.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return nullptr;
    struct stat info;
    FILE* file = nullptr;
    // A directory, device or pipe is refused here even though open succeeded.
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) file = fdopen(fd, "rb");
    // When fdopen was skipped or failed, the descriptor is still open and would leak without this.
    if (file == nullptr) close(fd);
    return FilePtr(file);
}

std::optional<std::string> ReadWholeFile(const std::string& path, size_t maxBytes)
{
    FilePtr file = OpenForReading(path);
    if (!file) return std::nullopt;
    std::string text;
    char block[64 * 1024];
    size_t got;
    // Checked while reading, so a file that grows meanwhile is refused too.
    while ((got = std::fread(block, 1, sizeof(block), file.get())) > 0) {
        // text.size() never exceeds maxBytes, so the subtraction cannot wrap; with a limit of 100,
        // 90 bytes read and 20 more, the file is refused.
        if (got > maxBytes - text.size()) return std::nullopt;
        text.append(block, got);
    }
    // fread also returns 0 on a read error, so this check tells a failed read from a complete one.
    if (std::ferror(file.get())) return std::nullopt;
    return text;
}

bool HoldsSettings(const std::string& path)
{
    struct stat info;
    // An empty file counts as holding no settings, so its loss needs no keeping aside.
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0;
}

std::string KeepAside(const std::string& path)
{
    constexpr int kMaxAsideNames = 9;
    for (int n = 1; n <= kMaxAsideNames; ++n) {
        // The names tried are "path.corrupt", then "path.corrupt.2" up to "path.corrupt.9".
        std::string aside = path + ".corrupt" + (n == 1 ? std::string() : "." + std::to_string(n));
        // An earlier copy kept aside is never replaced.
        if (noreplace::RenameNoReplace(AT_FDCWD, path, aside)) return aside;
        // Only an existing target leads to the next name; any other rename failure ends the
        // attempt.
        if (errno != EEXIST) return std::string();
    }
    // All nine names are already taken, so the file stays where it is.
    return std::string();
}

bool ReplaceFile(const std::string& path, std::string_view contents)
{
    size_t slash = path.rfind('/');
    size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    // A path ending in "/" names no file and is refused.
    if (nameStart >= path.size()) return false;
    // For "/etc/app/x.ini" the template is "/etc/app/.x.ini.XXXXXX", in the same directory, so the
    // final rename replaces the file in one step.
    std::string temp = path.substr(0, nameStart) + "." + path.substr(nameStart) + ".XXXXXX";
    int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return false;
    // The attributes are set and the data flushed before the rename, so the new name never points
    // at a partly written file.
    bool saved = TakeOverAttributes(fd, path) && WriteAll(fd, contents) && fsync(fd) == 0;
    // A failing close also fails the save, since it can report an error the writes did not.
    saved = close(fd) == 0 && saved;
    saved = saved && std::rename(temp.c_str(), path.c_str()) == 0;
    // Any failure removes the temporary and leaves the old file untouched.
    if (!saved) unlink(temp.c_str());
    return saved;
}

}  // namespace SettingCore
