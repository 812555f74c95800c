#include "Core/XAuthorityCopy.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "Core/UniqueFd.h"

namespace BaseCore {

namespace {

// The file's bytes read with the rights; false when it is no small regular file.
bool ReadSmallFile(const std::string& path, const std::optional<tagFileRights>& rights, std::string& bytes)
{
    const CFileRightsScope scope(rights);
    if (!scope.Held()) return false;
    // Non-blocking: a named pipe or a device must not hold the start.
    const CUniqueFd fd(open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat info {};
    if (fd.Get() < 0 || fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    char buffer[4096];
    while (true) {
        const ssize_t got = read(fd.Get(), buffer, sizeof(buffer));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) return true;
        bytes.append(buffer, static_cast<size_t>(got));
        if (bytes.size() > kMaxXAuthorityBytes) return false;
    }
}

}  // namespace

std::string PrivateXAuthorityCopy(const std::string& path, const std::optional<tagFileRights>& rights)
{
    std::string bytes;
    return ReadSmallFile(path, rights, bytes) ? SealedXAuthorityCopy(bytes) : std::string();
}

std::string SealedXAuthorityCopy(const std::string& bytes)
{
    CUniqueFd copy(memfd_create("xauthority", MFD_CLOEXEC | MFD_ALLOW_SEALING));
    constexpr int kSeals = F_SEAL_SEAL | F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE;
    // An in-memory file takes a write of this size whole or not at all.
    if (copy.Get() < 0 || fchmod(copy.Get(), 0600) != 0 ||
        write(copy.Get(), bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
        fcntl(copy.Get(), F_ADD_SEALS, kSeals) != 0)
        return std::string();
    // The process's id rather than "self": a child given this environment
    // must not read a descriptor of its own by that number.
    return "/proc/" + std::to_string(getpid()) + "/fd/" + std::to_string(copy.Release());
}

}  // namespace BaseCore
