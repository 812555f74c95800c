#include "ProductAdapter/CDRRecoveryDestination.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <optional>

#include "ProductAdapter/DRDestinationChanges.h"
#include "ProductAdapter/DRRecoveryNames.h"
#include "TarskBased/TarskUtf8.h"

namespace NORV {

namespace {

constexpr mode_t kFileMode = 0644;
constexpr mode_t kFolderMode = 0755;
// The recovery's own folder holds someone's lost data: no one else reaches
// anything inside it, whatever folder it is made in.
constexpr mode_t kOwnFolderMode = 0700;
constexpr unsigned long kMaxCounter = 9999999;
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
constexpr int kChosenFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
constexpr int kNewFileFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
// As many links as the kernel follows in one path.
constexpr int kMaxLinks = 40;
// The group of a folder's owner whom the user database does not know: the
// kernel's overflow group, which grants no one anything. Never the folder's
// own group, which may be root's.
constexpr gid_t kUnknownOwnersGroup = 65534;
// The most one write call is handed: a slow stick takes a while over each
// block it is given, and a call that has not returned in seconds is taken
// for a destination that does not answer.
constexpr size_t kWriteChunkBytes = 0x100000;  // 1 MiB

// mkdirat as a call on the destination flagged `destination`.
int MakeFolder(int parentFd, const std::string& name, const CDRDeviceCall::Unanswered& destination,
               mode_t mode = kFolderMode)
{
    return DestinationCall(destination,
                           [&] { return GetDestinationChanges().makeFolder(parentFd, name.c_str(), mode); });
}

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

// The non-empty components of a path.
std::vector<std::string> SplitPath(const std::string& path)
{
    std::vector<std::string> names;
    size_t start = 0;
    while (start < path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        if (slash > start) names.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    return names;
}

// The components of an absolute path; nothing for a relative path or one
// with a "." or ".." component, checked before anything is opened or made.
std::optional<std::vector<std::string>> Components(const std::string& folder)
{
    if (folder.empty() || folder[0] != '/') return std::nullopt;
    std::vector<std::string> names = SplitPath(folder);
    for (const std::string& name : names)
        if (name == "." || name == "..") return std::nullopt;
    return names;
}

// The folder `name` in parent, made when missing; a folder of that name made
// meanwhile by someone else is used, a link never.
CDRUniqueFd MakeChild(int parentFd, const std::string& name, const CDRDeviceCall::Unanswered& destination)
{
    if (MakeFolder(parentFd, name, destination) != 0 && errno != EEXIST) return CDRUniqueFd();
    return OpenChild(parentFd, name);
}

// Whether the open file or folder was removed from its folder (a removed
// folder's link count is 0); false for no descriptor.
bool Unlinked(int fd)
{
    struct stat st {};
    return fd >= 0 && fstat(fd, &st) == 0 && st.st_nlink == 0;
}

// The kernel's protected-links rule, at every step whatever rights the walk
// holds: a link is followed only when root, the owner of its folder or the
// user whose rights are in use made it, so a link another user planted in a
// folder they may write (a sticky, world-writable one) leads nowhere.
bool MayFollow(uid_t linkOwner, uid_t folderOwner, uid_t follower)
{
    return linkOwner == 0 || linkOwner == folderOwner || linkOwner == follower;
}

// Whether the open folder lies on one of the kernel's own file systems,
// which hold no files of anyone's: root may pass their permission checks,
// yet every folder and file made there fails.
bool OnKernelFileSystem(int folderFd)
{
    static const long kKernelTypes[] = {
        PROC_SUPER_MAGIC, SYSFS_MAGIC,    DEVPTS_SUPER_MAGIC, CGROUP_SUPER_MAGIC, CGROUP2_SUPER_MAGIC,
        DEBUGFS_MAGIC,    TRACEFS_MAGIC,  SECURITYFS_MAGIC,   PSTOREFS_MAGIC,     EFIVARFS_MAGIC,
        BPF_FS_MAGIC,     BINFMTFS_MAGIC, SELINUX_MAGIC,
    };
    struct statfs info {};
    if (fstatfs(folderFd, &info) != 0) return false;
    return std::find(std::begin(kKernelTypes), std::end(kKernelTypes), static_cast<long>(info.f_type)) !=
           std::end(kKernelTypes);
}

// Why a component of the chosen path did not open (its errno).
eDestinationProblem OpenProblem(int error)
{
    if (error == ENOTDIR) return eDestinationProblem::kNotFolder;
    if (error == EACCES || error == EPERM) return eDestinationProblem::kNotWritable;
    return eDestinationProblem::kMissing;
}

}  // namespace

bool DestinationFull(int error) { return error == ENOSPC || error == EDQUOT || error == EFBIG; }

int RemoveEntry(int folderFd, const std::string& name, int flags, const CDRDeviceCall::Unanswered& destination)
{
    return DestinationCall(destination, [&] { return GetDestinationChanges().remove(folderFd, name.c_str(), flags); });
}

// Makes the name (stem + extension) through `make`, or, while it answers
// EEXIST, stem + "(n)" + extension, n from `next` on (0 counts as 1); `next`
// is left past the n used. The name made, or empty with errno set.
std::string MakeCounted(const std::string& name, const std::string& stem, const std::string& extension,
                        unsigned long& next, const std::function<bool(const std::string&)>& make)
{
    if (make(name)) return name;
    if (errno != EEXIST) return std::string();
    if (next == 0) next = 1;
    for (; next <= kMaxCounter; ++next) {
        char counter[16] = {};
        std::snprintf(counter, sizeof(counter), "(%lu)", next);
        const std::string candidate = FitComponent(stem, counter, extension);
        if (make(candidate)) {
            ++next;
            return candidate;
        }
        if (errno != EEXIST) return std::string();
    }
    return std::string();
}

// MakeCounted for a name whose extension is kept after the "(n)".
std::string MakeNumbered(const std::string& safeName, unsigned long& next,
                         const std::function<bool(const std::string&)>& make)
{
    std::string stem;
    std::string extension;
    SplitName(safeName, stem, extension);
    return MakeCounted(safeName, stem, extension, next, make);
}

CDRUniqueFd CreatePartFile(int folderFd, unsigned long& next, std::string& part,
                           const CDRDeviceCall::Unanswered& destination)
{
    if (next == 0) next = 1;
    for (; next <= kMaxCounter; ++next) {
        const std::string candidate = "." + std::to_string(next) + kPartNameSuffix;
        int made = -1;
        // A part made after its run left the call would stay: nothing writes or removes it later.
        CDRUniqueFd fd(DestinationCall(
            destination,
            [&] {
                made = GetDestinationChanges().createFile(folderFd, candidate.c_str(), kNewFileFlags, kFileMode);
                return made;
            },
            [&] {
                if (made >= 0) GetDestinationChanges().remove(folderFd, candidate.c_str(), 0);
            }));
        if (fd.Valid()) {
            ++next;
            part = candidate;
            return fd;
        }
        if (errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return CDRUniqueFd();
}

bool NameFromPart(int folderFd, const std::string& part, const std::string& safeName, unsigned long& next,
                  std::string& named, const CDRDeviceCall::Unanswered& destination)
{
    const std::string name = MakeNumbered(safeName, next, [&](const std::string& candidate) {
        return DestinationCall(destination, [&] { return GetDestinationChanges().rename(folderFd, part, candidate); });
    });
    if (name.empty()) return false;
    named = name;
    return true;
}

bool WriteAll(int fd, const unsigned char* bytes, size_t length, const CDRDeviceCall::Unanswered& destination,
              const std::function<void()>& whenLeft)
{
    while (length > 0) {
        const size_t chunk = std::min(length, kWriteChunkBytes);
        const ssize_t written = DestinationCall(
            destination, [&] { return GetDestinationChanges().write(fd, bytes, chunk); }, whenLeft);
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

CDRRecoveryDestination::CDRRecoveryDestination(const std::string& folder, eLastFolder last)
    : m_rights(BaseCore::InvokingUserFileRights()), m_rootText(folder), m_last(last)
{
    if (m_rootText.empty() || m_rootText.back() != '/') m_rootText.push_back('/');
    std::optional<std::vector<std::string>> names = Components(folder);
    if (!names) {
        if (!folder.empty()) m_problem = eDestinationProblem::kNotFullPath;
        return;
    }
    if (names->empty()) m_last = eLastFolder::kChosen;
    // The recovery's own folder is never looked up: it is made below its parent.
    std::string own;
    if (m_last == eLastFolder::kOwn) {
        own = names->back();
        names->pop_back();
    }
    if (m_rights || geteuid() != 0)
        OpenWithRights(*names);
    else
        OpenAsRootAlone(*names);
    if (m_last == eLastFolder::kOwn) m_missing.push_back(own);
    const BaseCore::CFileRightsScope rights(m_rights);
    if (!m_root.Valid() || !rights.Held()) return;
    // The nearest folder takes the files or the first missing folder: the
    // user, not the process, must be able to write there (a read-only mount
    // stops root too, and so does a kernel file system).
    const bool writable =
        faccessat(m_root.Get(), ".", W_OK | X_OK, AT_EACCESS) == 0 && !OnKernelFileSystem(m_root.Get());
    if (writable)
        m_problem = eDestinationProblem::kNone;
    else
        m_problem = m_missing.empty() ? eDestinationProblem::kNotWritable : eDestinationProblem::kCannotMake;
}

void CDRRecoveryDestination::OpenWithRights(const std::vector<std::string>& names)
{
    const BaseCore::CFileRightsScope rights(m_rights);
    if (!rights.Held()) return;
    m_root = CDRUniqueFd(open("/", kChosenFolderFlags));
    size_t i = 0;
    for (; i < names.size() && m_root.Valid(); ++i) {
        CDRUniqueFd next(openat(m_root.Get(), names[i].c_str(), kChosenFolderFlags));
        if (!next.Valid() && errno == ENOENT) break;
        if (!next.Valid()) m_problem = OpenProblem(errno);
        m_root = std::move(next);
    }
    m_missing.assign(names.begin() + static_cast<std::ptrdiff_t>(i), names.end());
}

void CDRRecoveryDestination::OpenAsRootAlone(const std::vector<std::string>& names)
{
    std::deque<tagStep> pending;
    for (const std::string& name : names) pending.push_back({name, false});
    std::optional<BaseCore::CFileRightsScope> rights;
    int links = 0;
    CDRUniqueFd at(open("/", kChosenFolderFlags));
    while (at.Valid()) {
        struct stat folder {};
        if (fstat(at.Get(), &folder) != 0) return;
        // In and below a folder of another user's, what that user placed
        // leads only where that user could go: the walk and the making go
        // on as them, with their own groups.
        if (!m_rights && folder.st_uid != 0) {
            m_rights = BaseCore::UserFileRights(folder.st_uid, kUnknownOwnersGroup);
            if (!rights.emplace(m_rights).Held()) return;
        }
        if (pending.empty()) break;
        const tagStep step = pending.front();
        // The entry itself, never what it names: a link's owner and target
        // are read from this one object, so a link swapped in meanwhile is
        // judged as what it is.
        const CDRUniqueFd entry(openat(at.Get(), step.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        struct stat entryInfo {};
        if (!entry.Valid() || fstat(entry.Get(), &entryInfo) != 0) {
            m_problem = OpenProblem(errno);
            // A missing folder is made later, unless a link named it.
            if (errno != ENOENT || step.fromLink) return;
            for (const tagStep& rest : pending) m_missing.push_back(rest.name);
            break;
        }
        pending.pop_front();
        if (S_ISLNK(entryInfo.st_mode)) {
            if (!MayFollow(entryInfo.st_uid, folder.st_uid, m_rights ? m_rights->uid : 0)) {
                m_problem = eDestinationProblem::kNotWritable;
                return;
            }
            if (++links > kMaxLinks || !FollowLink(at, entry.Get(), pending)) return;
            continue;
        }
        at = CDRUniqueFd(openat(at.Get(), step.name.c_str(), kFolderFlags));
        if (!at.Valid()) m_problem = OpenProblem(errno);
    }
    m_root = std::move(at);
}

bool CDRRecoveryDestination::FollowLink(CDRUniqueFd& at, int linkFd, std::deque<tagStep>& pending)
{
    char target[PATH_MAX];
    const ssize_t length = readlinkat(linkFd, "", target, sizeof(target));
    if (length <= 0 || static_cast<size_t>(length) >= sizeof(target)) return false;
    const std::string text(target, static_cast<size_t>(length));
    const std::vector<std::string> names = SplitPath(text);
    for (auto it = names.rbegin(); it != names.rend(); ++it) pending.push_front({*it, true});
    if (text[0] == '/') at = CDRUniqueFd(open("/", kChosenFolderFlags));
    return at.Valid();
}

std::string CDRRecoveryDestination::NearestPath() const
{
    return m_root.Valid() ? "/proc/self/fd/" + std::to_string(m_root.Get()) : std::string();
}

bool CDRRecoveryDestination::MakeMissing()
{
    const BaseCore::CFileRightsScope rights(m_rights);
    if (!rights.Held()) return false;
    while (m_root.Valid() && !m_missing.empty()) {
        std::string name = m_missing.front();
        CDRUniqueFd made = m_last == eLastFolder::kOwn && m_missing.size() == 1
                               ? MakeOwnFolder(name)
                               : MakeChild(m_root.Get(), name, m_notAnswering);
        if (made.Valid()) m_madeMissing.push_back({std::move(m_root), name});
        m_root = std::move(made);
        m_missing.erase(m_missing.begin());
    }
    return Valid();
}

CDRUniqueFd CDRRecoveryDestination::MakeOwnFolder(std::string& name)
{
    unsigned long next = 1;
    const std::string made = MakeCounted(name, name, std::string(), next, [&](const std::string& candidate) {
        return MakeFolder(m_root.Get(), candidate, m_notAnswering, kOwnFolderMode) == 0;
    });
    if (made.empty()) return CDRUniqueFd();
    // The path text names the folder made.
    while (m_rootText.size() > 1 && m_rootText.back() == '/') m_rootText.pop_back();
    m_rootText.resize(m_rootText.size() - name.size());
    m_rootText += made + "/";
    name = made;
    // Still the folder made here: in a folder others may write, one of theirs
    // could stand at its name by now.
    CDRUniqueFd folder = OpenChild(m_root.Get(), made);
    struct stat info {};
    const uid_t maker = m_rights ? m_rights->uid : geteuid();
    if (folder.Valid() && (fstat(folder.Get(), &info) != 0 || info.st_uid != maker)) return CDRUniqueFd();
    return folder;
}

CDRUniqueFd CDRRecoveryDestination::OpenFolder(const std::string& relPath) const
{
    const BaseCore::CFileRightsScope rights(m_rights);
    return rights.Held() ? EnterFolder(relPath) : CDRUniqueFd();
}

CDRUniqueFd CDRRecoveryDestination::EnterFolder(const std::string& relPath) const
{
    if (!Valid()) return CDRUniqueFd();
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
    const BaseCore::CFileRightsScope rights(m_rights);
    const CDRUniqueFd parent = rights.Held() ? EnterFolder(parentRel) : CDRUniqueFd();
    if (!parent.Valid()) return std::string();
    const std::wstring trimmed = trimRightW(TarskBased::utf8_to_wide(utf8Name.c_str()));
    const std::string safe = SafeComponent(TarskBased::wide_to_utf8(trimmed.c_str()));
    // Always a new folder, named by the files' rule: whatever had the name
    // keeps its content apart.
    const std::string name = MakeNumbered(
        safe, m_nextSuffix[Join(parentRel, safe) + '/'],
        [&](const std::string& candidate) { return MakeFolder(parent.Get(), candidate, m_notAnswering) == 0; });
    if (name.empty() || !OpenChild(parent.Get(), name).Valid()) return std::string();
    m_madeFolders.push_back(Join(parentRel, name));
    return m_madeFolders.back();
}

std::string CDRRecoveryDestination::MakeTopFolder(const std::string& utf8Name)
{
    const BaseCore::CFileRightsScope rights(m_rights);
    const std::string name = SafeComponent(utf8Name);
    return rights.Held() && Valid() && MakeChild(m_root.Get(), name, m_notAnswering).Valid() ? name : std::string();
}

CDRUniqueFd CDRRecoveryDestination::CreatePart(int folderFd, std::string& part)
{
    const BaseCore::CFileRightsScope rights(m_rights);
    if (!rights.Held()) return CDRUniqueFd();
    // Each part is named away once written: the first numbers are free
    // again, whatever the count of files a recovery makes.
    unsigned long next = 1;
    return CreatePartFile(folderFd, next, part, m_notAnswering);
}

bool CDRRecoveryDestination::NamePart(int folderFd, const std::string& folderRel, const std::string& part,
                                      const std::string& utf8Name, std::string& named)
{
    const std::string safe = SafeComponent(utf8Name);
    bool done = false;
    int error = EPERM;
    {
        const BaseCore::CFileRightsScope rights(m_rights);
        if (rights.Held()) {
            done = NameFromPart(folderFd, part, safe, m_nextSuffix[folderRel + '\0' + safe], named, m_notAnswering);
            error = errno;
        }
    }
    // errno tells why, as taking the rights back may change it.
    errno = error;
    return done;
}

bool CDRRecoveryDestination::Lost(int folderFd) const { return Unlinked(m_root.Get()) || Unlinked(folderFd); }

bool CDRRecoveryDestination::Gone(const std::string& relPath) const
{
    if (Unlinked(m_root.Get())) return true;
    const BaseCore::CFileRightsScope rights(m_rights);
    if (!rights.Held() || !Valid()) return false;
    CDRUniqueFd current(dup(m_root.Get()));
    for (const std::string& name : SplitPath(relPath)) {
        current = OpenChild(current.Get(), name);
        if (!current.Valid()) return errno == ENOENT;
    }
    return false;
}

void CDRRecoveryDestination::RemoveEmptyFolders()
{
    const BaseCore::CFileRightsScope rights(m_rights);
    if (!rights.Held()) return;
    // A folder was made after its parent, so it goes first; one that holds
    // anything stays, as rmdir refuses it.
    for (auto made = m_madeFolders.rbegin(); made != m_madeFolders.rend(); ++made) {
        const size_t slash = made->rfind('/');
        const CDRUniqueFd parent = EnterFolder(slash == std::string::npos ? std::string() : made->substr(0, slash));
        const std::string name = slash == std::string::npos ? *made : made->substr(slash + 1);
        if (parent.Valid()) RemoveEntry(parent.Get(), name, AT_REMOVEDIR, m_notAnswering);
    }
    m_madeFolders.clear();
    // The destination's own folders too, when nothing at all was written:
    // a recovery that kept no file leaves no empty dated folder behind.
    for (auto made = m_madeMissing.rbegin(); made != m_madeMissing.rend(); ++made)
        RemoveEntry(made->parent.Get(), made->name, AT_REMOVEDIR, m_notAnswering);
    m_madeMissing.clear();
}

bool CDRRecoveryDestination::FileGone(int folderFd, const std::string& name) const
{
    const BaseCore::CFileRightsScope rights(m_rights);
    struct stat st {};
    return rights.Held() && fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT;
}

bool CDRRecoveryDestination::RemoveFile(int folderFd, const std::string& name) const
{
    const BaseCore::CFileRightsScope rights(m_rights);
    return rights.Held() && RemoveEntry(folderFd, name, 0, m_notAnswering) == 0;
}

}  // namespace NORV
