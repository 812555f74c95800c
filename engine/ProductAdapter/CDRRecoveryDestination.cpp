#include "ProductAdapter/CDRRecoveryDestination.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "Core/InvokingUser.h"
#include "ProductAdapter/DRRecoveryNames.h"
#include "TarskBased/TarskUtf8.h"

namespace NORV {

namespace {

constexpr mode_t kFileMode = 0644;
constexpr mode_t kFolderMode = 0755;
constexpr unsigned long kMaxCounter = 9999999;
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

std::string Join(const std::string& parent, const std::string& name)
{
    return parent.empty() ? name : parent + "/" + name;
}

// Opens an existing folder directly inside parentFd; invalid when it is
// missing, no folder or a symbolic link.
CDRUniqueFd OpenChild(int parentFd, const std::string& name)
{
    return CDRUniqueFd(openat(parentFd, name.c_str(), kFolderFlags));
}

}  // namespace

void HandToInvokingUser(int fd)
{
    const std::optional<BaseCore::tagInvokingUser> user = BaseCore::InvokingUser();
    if (!user) return;
    if (fchown(fd, user->uid, user->gid) != 0) {
        // The file stays root's; the recovery itself goes on.
    }
}

bool WriteAll(int fd, const unsigned char* bytes, size_t length)
{
    while (length > 0) {
        const ssize_t written = write(fd, bytes, length);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes += written;
        length -= static_cast<size_t>(written);
    }
    return true;
}

CDRUniqueFd::~CDRUniqueFd()
{
    if (m_fd >= 0) close(m_fd);
}

CDRUniqueFd& CDRUniqueFd::operator=(CDRUniqueFd&& other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0) close(m_fd);
        m_fd = other.Release();
    }
    return *this;
}

int CDRUniqueFd::Release()
{
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

CDRRecoveryDestination::CDRRecoveryDestination(const std::string& folder)
    : m_root(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)), m_rootText(folder)
{
    if (m_rootText.empty() || m_rootText.back() != '/') m_rootText.push_back('/');
}

CDRUniqueFd CDRRecoveryDestination::OpenFolder(const std::string& relPath) const
{
    CDRUniqueFd current(dup(m_root.Get()));
    size_t start = 0;
    while (current.Valid() && start < relPath.size()) {
        size_t slash = relPath.find('/', start);
        if (slash == std::string::npos) slash = relPath.size();
        current = OpenChild(current.Get(), relPath.substr(start, slash - start));
        start = slash + 1;
    }
    return current;
}

std::string CDRRecoveryDestination::MakeSubFolder(const std::string& parentRel, const std::string& utf8Name)
{
    const CDRUniqueFd parent = OpenFolder(parentRel);
    if (!parent.Valid()) return std::string();
    const std::wstring trimmed = trimRightW(TarskBased::utf8_to_wide(utf8Name.c_str()));
    std::string name = SafeComponent(TarskBased::wide_to_utf8(trimmed.c_str()));
    // A folder of that name that the user already had keeps its content apart.
    if (faccessat(parent.Get(), name.c_str(), F_OK, AT_SYMLINK_NOFOLLOW) == 0) {
        std::string stem = name;
        name = FitComponent(stem, "-folder", std::string());
    }
    if (mkdirat(parent.Get(), name.c_str(), kFolderMode) == 0) {
        const CDRUniqueFd made = OpenChild(parent.Get(), name);
        if (!made.Valid()) return std::string();
        HandToInvokingUser(made.Get());
    } else if (errno != EEXIST || !OpenChild(parent.Get(), name).Valid()) {
        return std::string();
    }
    return Join(parentRel, name);
}

std::string CDRRecoveryDestination::MakeTopFolder(const std::string& utf8Name)
{
    const std::string name = SafeComponent(utf8Name);
    if (mkdirat(m_root.Get(), name.c_str(), kFolderMode) == 0) {
        const CDRUniqueFd made = OpenChild(m_root.Get(), name);
        if (made.Valid()) HandToInvokingUser(made.Get());
    }
    return OpenChild(m_root.Get(), name).Valid() ? name : std::string();
}

CDRUniqueFd CDRRecoveryDestination::CreateFile(int folderFd, const std::string& folderRel,
                                               const std::string& utf8Name, std::string& created)
{
    constexpr int kFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    const std::string safe = SafeComponent(utf8Name);
    CDRUniqueFd fd(openat(folderFd, safe.c_str(), kFlags, kFileMode));
    if (fd.Valid()) {
        created = safe;
        HandToInvokingUser(fd.Get());
        return fd;
    }
    if (errno != EEXIST) return fd;

    std::string stem;
    std::string extension;
    SplitName(safe, stem, extension);
    unsigned long& next = m_nextSuffix[folderRel + '\0' + safe];
    if (next == 0) next = 1;
    for (; next <= kMaxCounter; ++next) {
        char counter[16] = {};
        std::snprintf(counter, sizeof(counter), "(%lu)", next);
        const std::string candidate = FitComponent(stem, counter, extension);
        fd = CDRUniqueFd(openat(folderFd, candidate.c_str(), kFlags, kFileMode));
        if (fd.Valid()) {
            ++next;
            created = candidate;
            HandToInvokingUser(fd.Get());
            return fd;
        }
        if (errno != EEXIST) return fd;
    }
    return fd;
}

}  // namespace NORV
