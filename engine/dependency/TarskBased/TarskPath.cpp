#include "TarskBased/TarskPath.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <vector>

#include "TarskBased/BaseException.h"
#include "TarskBased/TarskEnvironment.h"
#include "TarskBased/TarskErrors.h"
#include "TarskBased/TarskGuard.h"
#include "TarskBased/TarskString.h"

namespace TarskBased {

namespace {

constexpr int kMaxNumberedNames = 40000;
constexpr size_t kExecutablePathBytes = 4096;

struct FreeDeleter {
    void operator()(char* p) const { std::free(p); }
};
using MallocText = std::unique_ptr<char, FreeDeleter>;

bool Resolve(const std::string& path, std::string& resolved)
{
    MallocText real(::realpath(path.c_str(), nullptr));
    if (!real) return false;
    resolved = real.get();
    return true;
}

std::vector<std::string> AbsoluteComponents(const std::string& path)
{
    std::string absolute = path;
    if (path[0] != '/') {
        MallocText cwd(::getcwd(nullptr, 0));
        if (!cwd) return {};
        absolute = std::string(cwd.get()) + "/" + path;
    }
    return StrSplit(absolute, "/", false);
}

std::string JoinFirst(const std::vector<std::string>& parts, size_t count)
{
    std::string path;
    for (size_t i = 0; i < count; ++i) path += "/" + parts[i];
    return path.empty() ? "/" : path;
}

void AppendComponent(std::string& path, const std::string& component)
{
    if (component == ".") return;
    if (component == "..") {
        size_t slash = path.rfind('/');
        path.erase(slash == 0 ? 1 : slash);
        return;
    }
    if (path.back() != '/') path += '/';
    path += component;
}

// The canonical form of the longest existing prefix, then the rest as text.
bool ResolveWithMissingTail(const std::string& given, std::string& resolved)
{
    if (Resolve(given, resolved)) return true;
    if (errno != ENOENT) return false;
    std::vector<std::string> parts = AbsoluteComponents(given);
    for (size_t existing = parts.size(); existing-- > 0;) {
        if (!Resolve(JoinFirst(parts, existing), resolved)) {
            if (errno != ENOENT) return false;
            continue;
        }
        for (size_t i = existing; i < parts.size(); ++i) AppendComponent(resolved, parts[i]);
        return true;
    }
    return false;
}

// Position of the extension's dot, or npos when the last component has none.
size_t ExtensionDot(const std::string& path)
{
    size_t dot = path.rfind('.');
    size_t separator = path.find_last_of("/\\");
    if (dot == std::string::npos) return dot;
    return separator == std::string::npos || dot > separator ? dot : std::string::npos;
}

// True when the file was created; false when something exists there.
bool CreateExclusively(const std::string& path)
{
    int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    if (errno != EEXIST) {
        TARSK_THROW(kErrFileSystemCall, WithSystemError("file_create error, filename is " + path, errno).c_str());
    }
    return false;
}

}  // namespace

std::string expand_path(const char* path)
{
    std::string given = path ? path : "";
    std::string resolved;
    if (given.empty() || !ResolveWithMissingTail(given, resolved)) {
        TARSK_THROW(kErrGeneral, ("Can't expand path, path = " + given).c_str());
    }
    if (given.back() == '/' && resolved.back() != '/') resolved += '/';
    return resolved;
}

std::string include_path_backslash(const char* path)
{
    TARSK_CHECK(path);
    std::string result = path;
    if (result.empty()) return "/";
    if (result.back() == '\\') result.back() = '/';
    if (result.back() != '/') result += '/';
    return result;
}

std::string extract_file_ext(const std::string& path)
{
    size_t dot = ExtensionDot(path);
    return dot == std::string::npos ? std::string() : path.substr(dot);
}

std::string extract_file_path(const std::string& path)
{
    std::string expanded = expand_path(path.c_str());
    size_t slash = expanded.rfind('/');
    return slash == std::string::npos ? expanded + "/" : expanded.substr(0, slash + 1);
}

std::string extract_file_name(const std::string& path)
{
    return Guarded(TARSK_HERE, std::string(), [&] {
        std::string expanded = expand_path(path.c_str());
        size_t slash = expanded.rfind('/');
        return slash == std::string::npos ? expanded : expanded.substr(slash + 1);
    });
}

std::string change_file_ext(const std::string& path, const std::string& ext)
{
    size_t dot = ExtensionDot(path);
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
    std::string base = change_file_ext(path, "");
    // Created here, so nobody can take the name between this check and its use.
    for (int i = 0; !CreateExclusively(path); ++i) {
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

std::string get_executable_path()
{
    char buffer[kExecutablePathBytes];
    ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof(buffer));
    if (length <= 0 || static_cast<size_t>(length) >= sizeof(buffer)) return std::string();
    return std::string(buffer, static_cast<size_t>(length));
}

}  // namespace TarskBased
