/*
 * Lists, matches, creates, deletes and sizes folders. find_first opens a folder and returns a
 * cursor already on its first matching entry other than . and ..; the other find_ functions read
 * that cursor and find_close frees it. DeleteTree and get_folder_size recurse over such listings.
 */
#include "TarskBased/TarskDirectory.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "TarskBased/BaseException.h"
#include "TarskBased/TarskErrors.h"
#include "TarskBased/TarskFile.h"
#include "TarskBased/TarskGuard.h"
#include "TarskBased/TarskPath.h"
#include "TarskBased/TarskString.h"

namespace TarskBased {

struct find_data {
    std::string name;  // current entry
    unsigned char type = DT_UNKNOWN;
    std::string folder;  // ends with "/"
    std::string pattern;
    DIR* stream = nullptr;
    // Off only while find_first skips the leading "." and "..": later ones are
    // skipped too, or a walk over the listing would enter its own folder.
    bool skipDots = false;
};

namespace {

bool IsDotEntry(const std::string& name) { return name == "." || name == ".."; }

// Reads on until a name matches the pattern, storing its name and type; false both at the end of
// the folder and on a read error, which only errno tells apart.
bool NextMatch(find_data* fd, bool skipDots)
{
    while (dirent* entry = ::readdir(fd->stream)) {
        std::string name = entry->d_name;
        if (skipDots && IsDotEntry(name)) continue;
        if (!StrMatch(name.c_str(), fd->pattern.c_str())) continue;
        fd->name = name;
        fd->type = entry->d_type;
        return true;
    }
    return false;
}

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool IsSymbolicLink(const char* path)
{
    struct stat status;
    return ::lstat(path, &status) == 0 && S_ISLNK(status.st_mode);
}

void DeleteTree(const std::string& path)
{
    // A symbolic link is removed itself and never followed, so the folder it points to is left
    // untouched.
    if (IsSymbolicLink(path.c_str())) {
        file_delete(path);
        return;
    }
    HandleKeeper listing;
    try {
        listing.reset(find_first(path.c_str(), "*"));
    } catch (const CBaseException&) {
        if (dir_exists(path.c_str())) {
            ::rmdir(path.c_str());
        } else if (file_exists(path.c_str())) {
            file_delete(path);
        }
        return;
    }
    do {
        std::string child = find_get_path(listing.get());
        if (find_is_folder(listing.get())) {
            DeleteTree(child);
        } else {
            file_delete(child);
        }
    } while (find_next(listing.get()));
    listing.reset();
    if (::rmdir(path.c_str()) != 0) {
        TARSK_THROW(kErrGeneral, ("War: Remove " + path + " folder is failed").c_str());
    }
}

}  // namespace

find_data* find_first(const char* folder, const char* pattern)
{
    TARSK_CHECK(folder != nullptr);
    TARSK_CHECK(pattern != nullptr);
    HandleKeeper fd(new find_data);
    fd->folder = include_path_backslash(expand_path(folder).c_str());
    fd->pattern = pattern;
    std::string message = "No file can be found, path = " + fd->folder + pattern;
    fd->stream = ::opendir(fd->folder.c_str());
    if (!fd->stream) TARSK_THROW(kErrGeneral, WithSystemError(message, errno).c_str());
    // errno is cleared so that an end of listing reports 0, while a readdir failure reports its
    // own code.
    errno = 0;
    if (!NextMatch(fd.get(), false)) TARSK_THROW(kErrGeneral, WithSystemError(message, errno).c_str());
    while (IsDotEntry(fd->name)) {
        if (!NextMatch(fd.get(), false)) TARSK_THROW(kErrNotFound, message.c_str());
    }
    fd->skipDots = true;
    return fd.release();
}

bool find_next(find_data* fd) { return fd && NextMatch(fd, fd->skipDots); }

std::string find_get_path(find_data* fd) { return fd->folder + fd->name; }

bool find_is_folder(find_data* fd)
{
    if (fd->type != DT_UNKNOWN) return fd->type == DT_DIR;
    // Some file systems do not report entry types.
    struct stat status;
    // lstat does not follow links, so a link to a folder counts as a file here.
    return ::lstat(find_get_path(fd).c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

void find_close(find_data* fd)
{
    if (!fd) return;
    if (fd->stream) ::closedir(fd->stream);
    delete fd;
}

bool StrMatch(const char* name, const char* pattern)
{
    // Backtracks only to the last "*", so no pattern makes this slow.
    const char* star = nullptr;
    const char* retry = nullptr;
    // Matching ignores ASCII case and ? takes any one character. Example: "a.txt" against "*.txt":
    // the * saves retry at "a", "." fails on "a", so matching restarts after the * with retry
    // advanced to ".txt", which then matches to the end.
    while (*name) {
        if (*pattern == '*') {
            star = pattern++;
            retry = name;
        } else if (*pattern && (*pattern == '?' || AsciiUpper(*pattern) == AsciiUpper(*name))) {
            ++pattern;
            ++name;
        } else if (star) {
            pattern = star + 1;
            name = ++retry;
        } else {
            return false;
        }
    }
    while (*pattern == '*') ++pattern;
    return *pattern == 0;
}

void make_dir(const char* path)
{
    if (!path) TARSK_THROW(kErrBadPointer, "Bad pointer");
    std::string given = path;
    std::string cumulative = (!given.empty() && (given[0] == '/' || given[0] == '\\')) ? "/" : "";
    for (const std::string& part : StrSplit(given, "\\/", false)) {
        cumulative += part + "/";
        if (::mkdir(cumulative.c_str(), 0777) == 0) continue;
        int err = errno;
        // An existing entry is accepted only when it is a folder; any other failure raises
        // kErrGeneral naming the whole given path.
        if (err != EEXIST || !dir_exists(cumulative.c_str())) {
            TARSK_THROW(kErrGeneral, ("Can't create directory, DirName = " + given).c_str());
        }
    }
}

void delete_dir(const char* path)
{
    if (!path || !*path) return;
    // Removal is best effort: its own failure is no caller's error, so the
    // record keeps what the file deletions inside left there.
    try {
        DeleteTree(path);
    } catch (...) {
    }
}

long long get_folder_size(const std::string& folder)
{
    // A raise inside, such as for an empty path or an empty or unreadable folder, ends in Guarded
    // with 0 as its fallback result; subfolders go through this same function, so one that fails
    // adds 0 to its parent's total.
    return Guarded(TARSK_HERE, 0LL, [&] {
        if (folder.empty()) TARSK_THROW(kErrBadPointer, "empty path");
        HandleKeeper listing;
        try {
            listing.reset(find_first(folder.c_str(), "*"));
        } catch (const CBaseException&) {
            TARSK_THROW(kErrNotFound, "No file can be found");
        }
        long long totalBytes = 0;
        do {
            std::string child = find_get_path(listing.get());
            totalBytes += find_is_folder(listing.get()) ? get_folder_size(child) : get_file_size(child);
        } while (find_next(listing.get()));
        return totalBytes;
    });
}

}  // namespace TarskBased
