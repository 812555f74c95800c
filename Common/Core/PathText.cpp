/*
 * Implements path text handling over realpath, getcwd and readlink. ExpandPath first tries
 * realpath on the whole path; when a component is missing, ResolveWithMissingTail splits the
 * absolute path into components, resolves ever shorter prefixes until one exists, and appends the
 * rest with AppendComponent, which applies "." and ".." as text. IncludePathBackslash,
 * ExtensionDot, NameOf and FolderOf only look at the text.
 */
#include "Core/PathText.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <vector>

#include "Core/CharText.h"

namespace BaseCore {

namespace {

constexpr size_t kExecutablePathBytes = 4096;

// Frees what realpath and getcwd allocate with malloc when they are given no buffer.
struct FreeDeleter {
    void operator()(char* p) const { std::free(p); }
};
using MallocText = std::unique_ptr<char, FreeDeleter>;

// realpath(); on failure errno tells why.
bool Resolve(const std::string& path, std::string& resolved)
{
    MallocText real(::realpath(path.c_str(), nullptr));
    if (!real) return false;
    resolved = real.get();
    return true;
}

// path must not be empty, since path[0] is read; ExpandPath refuses an empty path first. When
// getcwd fails the result is empty and no prefix is tried.
std::vector<std::string> AbsoluteComponents(const std::string& path)
{
    std::string absolute = path;
    if (path[0] != '/') {
        MallocText cwd(::getcwd(nullptr, 0));
        if (!cwd) return {};
        absolute = std::string(cwd.get()) + "/" + path;
    }
    return Split(absolute.c_str(), "/");
}

// Example: parts {"home","me","x"} with count 2 give "/home/me"; count 0 gives "/".
std::string JoinFirst(const std::vector<std::string>& parts, size_t count)
{
    std::string path;
    for (size_t i = 0; i < count; ++i) path += "/" + parts[i];
    return path.empty() ? "/" : path;
}

// Example: "/home/me" with ".." gives "/home", and "/home" with ".." gives "/" because its only
// slash is at position 0; "/" with "x" gives "/x" without a doubled slash.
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
    // Only a missing component is worked around; any other realpath failure ends the expansion
    // with its errno.
    if (errno != ENOENT) return false;
    std::vector<std::string> parts = AbsoluteComponents(given);
    // The first try drops the last component, since the whole path just failed; the last try, with
    // no components, resolves "/".
    for (size_t existing = parts.size(); existing-- > 0;) {
        if (!Resolve(JoinFirst(parts, existing), resolved)) {
            if (errno != ENOENT) return false;
            continue;
        }
        // The tail is applied to the canonical prefix, so a ".." in the missing part climbs the
        // resolved path.
        for (size_t i = existing; i < parts.size(); ++i) AppendComponent(resolved, parts[i]);
        return true;
    }
    return false;
}

}  // namespace

bool ExpandPath(const std::string& path, std::string& expanded)
{
    std::string resolved;
    if (path.empty() || !ResolveWithMissingTail(path, resolved)) return false;
    // realpath drops a final slash, so "/tmp/new/" comes back as "/tmp/new" and gets its slash
    // again here.
    if (path.back() == '/' && resolved.back() != '/') resolved += '/';
    expanded = resolved;
    return true;
}

std::string IncludePathBackslash(std::string path)
{
    if (path.empty()) return "/";
    if (path.back() == '\\') path.back() = '/';
    if (path.back() != '/') path += '/';
    return path;
}

size_t ExtensionDot(const std::string& path)
{
    size_t dot = path.rfind('.');
    size_t separator = path.find_last_of("/\\");
    if (dot == std::string::npos) return dot;
    // Example: "a.b/c" gives npos since the dot comes before the separator; "dir/f.txt" gives 5.
    return separator == std::string::npos || dot > separator ? dot : std::string::npos;
}

std::string NameOf(const std::string& expanded)
{
    size_t slash = expanded.rfind('/');
    return slash == std::string::npos ? expanded : expanded.substr(slash + 1);
}

std::string FolderOf(const std::string& expanded)
{
    size_t slash = expanded.rfind('/');
    return slash == std::string::npos ? expanded + "/" : expanded.substr(0, slash + 1);
}

std::string ExecutablePath()
{
    char buffer[kExecutablePathBytes];
    // readlink adds no terminating zero, so the string is built from the returned length.
    ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof(buffer));
    // A full buffer may hold a cut path.
    if (length <= 0 || static_cast<size_t>(length) >= sizeof(buffer)) return std::string();
    return std::string(buffer, static_cast<size_t>(length));
}

}  // namespace BaseCore
