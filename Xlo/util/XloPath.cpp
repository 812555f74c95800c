/*
 * Resolves, splits, measures, creates and deletes paths with POSIX calls. AbsolutePath tries
 * realpath first. Only when that fails with ENOENT does it resolve the deepest existing ancestor
 * and append the rest through AppendComponent. ExtractFolder and ExtractFileName split
 * AbsolutePath's result. FolderSize and DeleteTree walk folders with an explicit stack and lstat,
 * so links are never entered. MakeTempFile creates its file through mkstemps.
 */
#include "XloPath.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "VelmoraBasedFile.h"

namespace xlo {

namespace {

// error receives errno when the path cannot be resolved.
std::string RealPath(const std::string& path, int& error)
{
    // A null buffer lets realpath size the result, so long paths work.
    std::unique_ptr<char, decltype(&free)> resolved(realpath(path.c_str(), nullptr), &free);
    error = resolved ? 0 : errno;
    return resolved ? std::string(resolved.get()) : std::string();
}

// Appends a component that does not exist (yet); "." stays, ".." steps up.
void AppendComponent(std::string& path, const std::string& name)
{
    // Example: "/a/b" with ".." becomes "/a"; "/a" with ".." finds the slash at 0 and becomes "/",
    // so the path never climbs above the root.
    if (name.empty() || name == ".") return;
    if (name == "..") {
        size_t slash = path.find_last_of('/');
        path.erase(slash == 0 || slash == std::string::npos ? 1 : slash);
        return;
    }
    if (path.empty() || path.back() != '/') path += '/';
    path += name;
}

// Example: for "/srv/new/sub/f.txt" with only /srv existing, the loop collects f.txt, sub and new,
// and realpath succeeds on "/srv". The names are then appended in reverse, giving
// "/srv/new/sub/f.txt". A relative path with no existing part ends at "." and so at the working
// folder.
std::string ResolveMissing(const std::string& path)
{
    // Find the deepest ancestor that exists, then add the rest as given.
    std::vector<std::string> missing;
    std::string head = path;
    std::string resolved;
    while (true) {
        while (head.size() > 1 && head.back() == '/') head.pop_back();
        size_t slash = head.find_last_of('/');
        missing.push_back(slash == std::string::npos ? head : head.substr(slash + 1));
        head = slash == std::string::npos ? "." : (slash == 0 ? "/" : head.substr(0, slash));
        int error = 0;
        resolved = RealPath(head, error);
        if (!resolved.empty()) break;
        // Only a missing ancestor keeps climbing. Any other error (a file in the way, no
        // permission), or a failure at "." or "/", gives "".
        if (error != ENOENT || head == "." || head == "/") return std::string();
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) AppendComponent(resolved, *it);
    return resolved;
}

// stat follows links. An empty path answers false without a call.
bool StatOf(const std::string& path, struct stat& info) { return !path.empty() && stat(path.c_str(), &info) == 0; }

}  // namespace

std::string ExecutablePath() { return VelmoraBased::velmora_get_executable_path(); }

std::string AbsolutePath(const std::string& path)
{
    if (path.empty()) return std::string();
    int error = 0;
    std::string resolved = RealPath(path, error);
    if (resolved.empty()) {
        if (error != ENOENT) return std::string();
        resolved = ResolveMissing(path);
        if (resolved.empty()) return std::string();
    }
    // Example: "/tmp/" resolves to "/tmp" and gets its "/" back. "/" already ends in one and stays
    // "/".
    if (path.back() == '/' && resolved.back() != '/') resolved += '/';
    return resolved;
}

// Example: "a\" gives "a/", and "a" gives "a/".
std::string IncludeTrailingSeparator(const std::string& path)
{
    if (!path.empty() && (path.back() == '/' || path.back() == '\\')) {
        return path.substr(0, path.size() - 1) + "/";
    }
    return path + "/";
}

// Example: "/usr/lib/x.so" gives "/usr/lib/". A path AbsolutePath cannot resolve gives "" there,
// and so "/" here.
std::string ExtractFolder(const std::string& path)
{
    std::string absolute = AbsolutePath(path);
    size_t slash = absolute.find_last_of('/');
    if (slash == std::string::npos) return IncludeTrailingSeparator(absolute);
    return absolute.substr(0, slash + 1);
}

// A path given with a trailing "/" keeps it through AbsolutePath, so its file name is "".
std::string ExtractFileName(const std::string& path)
{
    std::string absolute = AbsolutePath(path);
    size_t slash = absolute.find_last_of('/');
    return slash == std::string::npos ? absolute : absolute.substr(slash + 1);
}

uint64_t FileSize(const std::string& path)
{
    struct stat info;
    return StatOf(path, info) ? static_cast<uint64_t>(info.st_size) : 0;
}

// Anything existing that is not a folder counts as a file, devices and sockets included.
bool IsFile(const std::string& path)
{
    struct stat info;
    return StatOf(path, info) && !S_ISDIR(info.st_mode);
}

bool IsFolder(const std::string& path)
{
    struct stat info;
    return StatOf(path, info) && S_ISDIR(info.st_mode);
}

// Folders that cannot be opened are skipped without notice. A folder argument that is not a folder
// gives 0.
uint64_t FolderSize(const std::string& folder)
{
    uint64_t total = 0;
    std::vector<std::string> pending{folder};
    while (!pending.empty()) {
        std::string current = pending.back();
        pending.pop_back();
        DIR* dir = opendir(current.c_str());
        if (dir == nullptr) continue;
        while (dirent* entry = readdir(dir)) {
            if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0) continue;
            std::string child = current + "/" + entry->d_name;
            struct stat info;
            if (lstat(child.c_str(), &info) != 0) continue;
            if (S_ISDIR(info.st_mode)) {
                pending.push_back(child);
            } else {
                total += static_cast<uint64_t>(info.st_size);
            }
        }
        closedir(dir);
    }
    return total;
}

// Example: "a\b/c" makes "a", "a/b" and "a/b/c" in turn. EEXIST is accepted even when the existing
// entry is a file; the final IsFolder test then answers false. An empty path gives false.
bool MakeFolders(const std::string& path)
{
    std::string built;
    size_t start = 0;
    if (!path.empty() && (path[0] == '/' || path[0] == '\\')) {
        built = "/";
        start = 1;
    }
    while (start <= path.size()) {
        size_t end = path.find_first_of("/\\", start);
        if (end == std::string::npos) end = path.size();
        if (end > start) {
            built += path.substr(start, end - start);
            if (mkdir(built.c_str(), 0777) != 0 && errno != EEXIST) return false;
            built += '/';
        }
        start = end + 1;
    }
    // The path as made, with "\" read as a separator.
    return IsFolder(built);
}

// A link to a folder is not a folder to lstat, so the link itself is unlinked.
bool DeleteTree(const std::string& path)
{
    struct stat info;
    if (path.empty() || lstat(path.c_str(), &info) != 0) return false;
    if (!S_ISDIR(info.st_mode)) return unlink(path.c_str()) == 0;
    // Depth first without recursion: a folder is removed once it is empty.
    std::vector<std::pair<std::string, bool>> pending{{path, false}};
    // Each folder is visited twice. The first visit lists it and pushes its subfolders above it,
    // so they are emptied first. The second visit, once those are popped, removes it.
    while (!pending.empty()) {
        auto [folder, listed] = pending.back();
        if (listed) {
            pending.pop_back();
            rmdir(folder.c_str());
            continue;
        }
        // The flag is set before opendir, so a folder that cannot be listed is still tried with
        // rmdir on its second visit.
        pending.back().second = true;
        DIR* dir = opendir(folder.c_str());
        if (dir == nullptr) continue;
        while (dirent* entry = readdir(dir)) {
            if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0) continue;
            std::string child = folder + "/" + entry->d_name;
            struct stat childInfo;
            if (lstat(child.c_str(), &childInfo) != 0) continue;
            if (S_ISDIR(childInfo.st_mode)) {
                pending.push_back({child, false});
            } else {
                unlink(child.c_str());
            }
        }
        closedir(dir);
    }
    // Failures of unlink and rmdir are ignored along the way. The answer is true only when path no
    // longer exists.
    return lstat(path.c_str(), &info) != 0;
}

bool DeleteFile(const std::string& path) { return unlink(path.c_str()) == 0; }

// An empty TMPDIR counts as unset.
std::string MakeTempFile(const std::string& extension)
{
    const char* folder = getenv("TMPDIR");
    std::string name = IncludeTrailingSeparator(folder != nullptr && *folder != '\0' ? folder : "/tmp");
    name += "tmpfXXXXXX" + extension;
    if (extension.size() > INT32_MAX) return std::string();
    // mkstemps replaces the six X characters that stand just before the suffix; for ".log" the
    // suffix length is 4. The descriptor is closed at once and only the path is kept.
    int fd = mkstemps(&name[0], static_cast<int>(extension.size()));  // mode 0600
    if (fd < 0) return std::string();
    close(fd);
    return name;
}

}  // namespace xlo
