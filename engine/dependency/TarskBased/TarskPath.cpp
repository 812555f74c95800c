/*
 * Builds, splits and names paths on top of BaseCore's path text helpers. expand_path resolves a
 * path first and raises on failure. extract_file_path and extract_file_name work on its result,
 * and only the latter is guarded. GetUnicodeFileName combines expand_path, the extension helpers
 * and CreateExclusively to claim a free file name, trying numbered variants.
 */
#include "TarskBased/TarskPath.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "Core/PathText.h"
#include "TarskBased/BaseException.h"
#include "TarskBased/TarskEnvironment.h"
#include "TarskBased/TarskErrors.h"
#include "TarskBased/TarskGuard.h"

namespace TarskBased {

namespace {

constexpr int kMaxNumberedNames = 40000;

// True when the file was created; false when something exists there.
bool CreateExclusively(const std::string& path)
{
    // O_EXCL makes creation fail when anything already exists at path, and O_NOFOLLOW refuses a
    // symbolic link there.
    int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    // Only EEXIST means the name is taken. Any other error raises 10021013.
    if (errno != EEXIST) {
        TARSK_THROW(kErrFileSystemCall, WithSystemError("file_create error, filename is " + path, errno).c_str());
    }
    return false;
}

}  // namespace

std::string expand_path(const char* path)
{
    // Null is treated as an empty path.
    std::string given = path ? path : "";
    std::string expanded;
    if (!BaseCore::ExpandPath(given, expanded)) {
        TARSK_THROW(kErrGeneral, ("Can't expand path, path = " + given).c_str());
    }
    return expanded;
}

std::string include_path_backslash(const char* path)
{
    TARSK_CHECK(path);
    return BaseCore::IncludePathBackslash(path);
}

std::string extract_file_ext(const std::string& path)
{
    size_t dot = BaseCore::ExtensionDot(path);
    return dot == std::string::npos ? std::string() : path.substr(dot);
}

std::string extract_file_path(const std::string& path) { return BaseCore::FolderOf(expand_path(path.c_str())); }

std::string extract_file_name(const std::string& path)
{
    return Guarded(TARSK_HERE, std::string(), [&] { return BaseCore::NameOf(expand_path(path.c_str())); });
}

std::string change_file_ext(const std::string& path, const std::string& ext)
{
    size_t dot = BaseCore::ExtensionDot(path);
    return (dot == std::string::npos ? path : path.substr(0, dot)) + ext;
}

std::string& path_connect(std::string& path, const char* name, bool withSlash)
{
    TARSK_CHECK(name);
    path = include_path_backslash(path.c_str()) + name;
    if (withSlash) path = include_path_backslash(path.c_str());
    return path;
}

std::string GetUnicodeFileName(const std::string& name)
{
    std::string path = expand_path(name.c_str());
    std::string ext = extract_file_ext(name);
    // The extension is taken from the given name and cut from the expanded path. For example,
    // /tmp/a.txt gives base /tmp/a, and /tmp/a_0.txt is tried next.
    std::string base = change_file_ext(path, "");
    // Created here, so nobody can take the name between this check and its use.
    for (int i = 0; !CreateExclusively(path); ++i) {
        // Raises 10021013 once the original name and all 40000 numbered names, _0 through _39999,
        // already exist.
        if (i == kMaxNumberedNames) {
            TARSK_THROW(kErrFileSystemCall, WithSystemError("file_create error, filename is " + path, EEXIST).c_str());
        }
        path = base + "_" + std::to_string(i) + ext;
    }
    GetTarskException()->Clear();
    return path;
}

std::string get_home_path()
{
    std::string home;
    get_environment_variable("HOME", home);
    return home;
}

std::string get_executable_path() { return BaseCore::ExecutablePath(); }

}  // namespace TarskBased
