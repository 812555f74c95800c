/*
 * Checks an absolute path from an open folder down to a file, one component at a time with openat.
 * Each folder's type, owner and write bits are checked before the walk descends into it. The final
 * entry is checked for type, owner and write bits, and for programs the execute bit. Open starts
 * the walk at "/" and OpenBelow does the work. Only a Trusted verdict keeps the final descriptor;
 * every other verdict carries -1. PrintTo turns a verdict into its name.
 */
#include "CTrustedFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ostream>
#include <vector>

namespace xlo {

namespace {

// O_PATH: the check needs no rights on the file and opens no device or pipe.
constexpr int kOpenFlags = O_PATH | O_NOFOLLOW | O_CLOEXEC;

// The path's components; none when one is "." or ".." or the path is not
// absolute. Empty components (doubled "/") are skipped.
bool SplitAbsolute(const std::string& path, std::vector<std::string>& components)
{
    // components is appended to, not cleared, so callers pass an empty vector. Example:
    // "/usr//lib/" gives "usr" and "lib". "/" alone yields no component and so false, which
    // OpenBelow reports as NotAbsolute.
    if (path.empty() || path[0] != '/') return false;
    size_t start = 1;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const std::string component = path.substr(start, end - start);
        if (component == "." || component == "..") return false;
        if (!component.empty()) components.push_back(component);
        start = end + 1;
    }
    return !components.empty();
}

// Root, or the effective (not the real) user id, counts as owner.
bool OwnedByUs(const struct stat& info) { return info.st_uid == 0 || info.st_uid == geteuid(); }

bool WritableByOthers(const struct stat& info) { return (info.st_mode & (S_IWGRP | S_IWOTH)) != 0; }

// fstat works on the O_PATH descriptor. Because of O_NOFOLLOW, a link inside the path is opened as
// the link itself, fails S_ISDIR and reads as Missing.
eTrust CheckFolder(int fd)
{
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISDIR(info.st_mode)) return eTrust::Missing;
    if (!OwnedByUs(info)) return eTrust::FolderBadOwner;
    // A sticky folder still lets others place new names in it.
    return WritableByOthers(info) ? eTrust::FolderWritableByOthers : eTrust::Trusted;
}

// The tests run in this order, so a file that is both foreign and writable by others reports
// BadOwner. A final link is opened as itself and reports NotRegular.
eTrust CheckFile(int fd, eTrustedUse use)
{
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return eTrust::NotRegular;
    if (!OwnedByUs(info)) return eTrust::BadOwner;
    if (WritableByOthers(info)) return eTrust::WritableByOthers;
    if (use == eTrustedUse::Execute && (info.st_mode & S_IXUSR) == 0) return eTrust::NotExecutable;
    return eTrust::Trusted;
}

}  // namespace

CTrustedFile CTrustedFile::Open(const std::string& path, eTrustedUse use)
{
    // If "/" cannot be opened the descriptor is -1, and OpenBelow answers Missing.
    const BaseCore::CUniqueFd root(open("/", kOpenFlags | O_DIRECTORY));
    return OpenBelow(root.Get(), path, use);
}

CTrustedFile CTrustedFile::OpenBelow(int folder, const std::string& path, eTrustedUse use)
{
    std::vector<std::string> components;
    if (!SplitAbsolute(path, components)) return CTrustedFile(eTrust::NotAbsolute, -1);
    // A copy: the walk closes each folder it leaves, the caller's included.
    BaseCore::CUniqueFd current(folder >= 0 ? fcntl(folder, F_DUPFD_CLOEXEC, 0) : -1);
    // Each pass checks the folder it stands in, then opens the next component below it. For
    // "/opt/x/lib.so", the start folder, opt and x are checked as folders, and lib.so is checked
    // as the file.
    for (size_t i = 0; i < components.size(); ++i) {
        // A component that failed to open, or a start folder of -1, ends the walk here.
        if (current.Get() < 0) return CTrustedFile(eTrust::Missing, -1);
        const eTrust folder = CheckFolder(current.Get());
        if (folder != eTrust::Trusted) return CTrustedFile(folder, -1);
        current.Reset(openat(current.Get(), components[i].c_str(), kOpenFlags));
    }
    if (current.Get() < 0) return CTrustedFile(eTrust::Missing, -1);
    const eTrust file = CheckFile(current.Get(), use);
    // Release hands the descriptor to the result; on any other verdict current still owns it and
    // closes it.
    return CTrustedFile(file, file == eTrust::Trusted ? current.Release() : -1);
}

std::string CTrustedFile::DescriptorPath() const
{
    // Example: descriptor 7 gives "/proc/self/fd/7".
    return m_fd.Get() >= 0 ? "/proc/self/fd/" + std::to_string(m_fd.Get()) : std::string();
}

void PrintTo(eTrust verdict, std::ostream* out)
{
    // A value without a case falls through the switch and prints as its number, for example
    // "eTrust(12)".
    switch (verdict) {
    case eTrust::Trusted: *out << "Trusted"; return;
    case eTrust::NotAbsolute: *out << "NotAbsolute"; return;
    case eTrust::Missing: *out << "Missing"; return;
    case eTrust::NotRegular: *out << "NotRegular"; return;
    case eTrust::NotExecutable: *out << "NotExecutable"; return;
    case eTrust::BadOwner: *out << "BadOwner"; return;
    case eTrust::WritableByOthers: *out << "WritableByOthers"; return;
    case eTrust::FolderBadOwner: *out << "FolderBadOwner"; return;
    case eTrust::FolderWritableByOthers: *out << "FolderWritableByOthers"; return;
    }
    *out << "eTrust(" << static_cast<int>(verdict) << ")";
}

}  // namespace xlo
