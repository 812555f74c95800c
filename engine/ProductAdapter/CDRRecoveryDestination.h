// The destination folder of one recovery. Everything is created relative to
// the open destination directory (openat/mkdirat) from safe components, with
// O_CREAT|O_EXCL|O_NOFOLLOW: nothing lands outside it, nothing existing is
// truncated, and no symbolic link is followed below it. Run as root, every
// folder and file of it is made and opened with the invoking user's rights,
// so a link leads only where that user could write anyway. Root logged in
// itself takes the rights of the first folder's owner on the path who is not
// root (the owner's own groups, never the folder's), and at every step follows no link another user planted in a
// folder.
#pragma once

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "Common/CDRDeviceCall.h"
#include "Core/FileRightsScope.h"

namespace NORV {

// Runs a call that changes the destination (a write, a create, a rename, a
// removal) as a device call: a destination that stops taking writes (a
// frozen or hung file system) holds it without answer or failure, and the
// work that waits on it is then left (Common/CDRDeviceCall.h). `destination`
// is the destination's "not answering" flag: once a call on it was left, a
// later one fails at once (-1 or false, errno ETIMEDOUT) rather than wait
// on it again. errno is the call's. A call that returns once it was left
// parks its thread for good: `whenLeft` runs first, on that thread, to undo
// what the call made that nothing else would (a part it created or wrote).
template <typename Call>
auto DestinationCall(const CDRDeviceCall::Unanswered& destination, Call call,
                     const std::function<void()>& whenLeft = {}) -> decltype(call())
{
    using Result = decltype(call());
    if (destination && destination->load()) {
        errno = ETIMEDOUT;
        if constexpr (std::is_same_v<Result, bool>)
            return false;
        else
            return static_cast<Result>(-1);
    }
    int error = 0;
    const auto result = [&] {
        const CDRDeviceCall held(CDRDeviceCall::eSide::kDestination, destination);
        const auto done = call();
        error = errno;
        if (whenLeft && destination && destination->load()) whenLeft();
        return done;
    }();
    errno = error;
    return result;
}

// An owned descriptor.
class CDRUniqueFd {
public:
    CDRUniqueFd() = default;
    explicit CDRUniqueFd(int fd) : m_fd(fd) {}
    ~CDRUniqueFd();
    CDRUniqueFd(CDRUniqueFd&& other) noexcept : m_fd(other.Release()) {}
    CDRUniqueFd& operator=(CDRUniqueFd&& other) noexcept;
    CDRUniqueFd(const CDRUniqueFd&) = delete;
    CDRUniqueFd& operator=(const CDRUniqueFd&) = delete;

    int Get() const { return m_fd; }
    bool Valid() const { return m_fd >= 0; }
    int Release();

private:
    int m_fd = -1;
};

// Writes every byte, going on after an interruption, in destination calls of
// at most 1 MiB; false on a failed or short write (a full disk, a file-size
// limit), errno then telling why. `destination` is the "not answering"
// flag of the destination the file is on (DestinationCall), `whenLeft` what
// a write left meanwhile undoes before its thread parks.
bool WriteAll(int fd, const unsigned char* bytes, size_t length, const CDRDeviceCall::Unanswered& destination,
              const std::function<void()>& whenLeft = {});

// Whether a failed write or create (its errno) means the destination took no
// more: no space or quota left, or a file larger than it or a limit allows.
bool DestinationFull(int error);

// Removes an entry of the folder (unlinkat with its flags) as a destination
// call on the destination flagged `destination`; unlinkat's answer.
int RemoveEntry(int folderFd, const std::string& name, int flags, const CDRDeviceCall::Unanswered& destination);

// Creates a new part file in the folder, exclusively, with the caller's
// rights: "." + n + kPartNameSuffix, n from `next` on (0 counts as 1), past
// any part left there by a run that was killed. The descriptor (write
// only), or invalid with errno set; `part` receives the name used. Its
// calls are on the destination flagged `destination`.
CDRUniqueFd CreatePartFile(int folderFd, unsigned long& next, std::string& part,
                           const CDRDeviceCall::Unanswered& destination);

// Gives the part in the folder the safe name, or, while that is in use, the
// name with "(n)" before its extension, n from `next` on (0 counts as 1),
// `next` left past the n used; never replaces a file, with the caller's
// rights. False with errno set when it cannot; `named` receives the name.
// Its calls are on the destination flagged `destination`.
bool NameFromPart(int folderFd, const std::string& part, const std::string& safeName, unsigned long& next,
                  std::string& named, const CDRDeviceCall::Unanswered& destination);

// Why no file can be made in a destination, judged with the rights its files
// are made with: a path that is not absolute (or has "." or ".." steps), a
// component that is no folder, a folder that cannot be entered or written,
// or missing folders that cannot be made in the nearest existing one.
enum class eDestinationProblem { kNone, kMissing, kNotFolder, kNotWritable, kNotFullPath, kCannotMake };

// The last folder of a destination's path: one the user chose, written into
// when it is there already, or the recovery's own (the dated folder), always
// made new by it, never one that was there (another user may have made it)
// nor a link; a name in use takes "(1)", "(2)", ... after it.
enum class eLastFolder { kChosen, kOwn };

class CDRRecoveryDestination {
public:
    // Opens the nearest existing folder of the absolute path; links are
    // followed there, as the path is the user's own choice. Nothing is made
    // yet, and nothing opens for a relative path, a "." or ".." component or
    // a folder the user may not enter. A last folder of the recovery's own
    // is left missing, whatever is at its name.
    explicit CDRRecoveryDestination(const std::string& folder, eLastFolder last = eLastFolder::kChosen);

    // Whether the nearest existing folder opened.
    bool Reached() const { return m_root.Valid(); }
    // What keeps files out of it, as found on opening: a component that is
    // no folder, or a nearest folder that cannot be entered or written.
    eDestinationProblem Problem() const { return m_problem; }
    // A path naming the opened nearest folder itself, whatever is renamed or
    // relinked meanwhile, so where it lies can be checked before anything is
    // made in it; empty when nothing opened.
    std::string NearestPath() const;
    // Makes the missing folders of the path (0755; the recovery's own 0700)
    // below the nearest one, entering nothing but the folders made there;
    // false when one cannot be made.
    bool MakeMissing();

    // Whether files can be made: the whole path is open.
    bool Valid() const { return m_root.Valid() && m_missing.empty(); }
    // Nothing is made in it from now on: Valid() turns false.
    void Refuse() { m_root = CDRUniqueFd(); }
    // Its own "not answering" flag, shared by every change to it: set once
    // one was left, so that no later one waits on it again.
    const CDRDeviceCall::Unanswered& NotAnswering() const { return m_notAnswering; }
    // The rights its folders and files are made with; none: the process's own.
    const std::optional<BaseCore::tagFileRights>& Rights() const { return m_rights; }
    // The destination folder's path text, ending with "/"; once MakeMissing
    // made a folder of the recovery's own, the name it took.
    const std::string& Root() const { return m_rootText; }

    // A folder below the destination, by its relative path of safe
    // components joined with "/" ("" the destination itself); no component
    // may be a symbolic link. Invalid when it cannot be opened.
    CDRUniqueFd OpenFolder(const std::string& relPath) const;

    // A new sub-folder for a name from the disk: its safe, right-trimmed
    // name, or with "(n)" as a file takes it when the name is in use; an
    // existing folder is never joined. Its relative path, or empty when it
    // cannot be made.
    std::string MakeSubFolder(const std::string& parentRel, const std::string& utf8Name);
    // A plain folder of this name directly below the destination, made when
    // missing; its relative path, or empty.
    std::string MakeTopFolder(const std::string& utf8Name);

    // Begins a copy in the folder (open as folderFd) under a part name of
    // its own (`part`): the descriptor (write only), or invalid with errno set.
    CDRUniqueFd CreatePart(int folderFd, std::string& part);
    // Gives a part written whole in the folder (its fd and relative path)
    // the safe name for a name from the disk. A name in use takes "(n)"
    // before its extension; the next n to try is kept per folder and name,
    // so a crowded folder is not probed from 1 again for each file. False
    // with errno set when it cannot, the part then left as it is; `named`
    // receives the name taken.
    bool NamePart(int folderFd, const std::string& folderRel, const std::string& part, const std::string& utf8Name,
                  std::string& named);
    // Whether the destination, or the folder of it open as folderFd (-1 for
    // none), was removed while the recovery ran: what is written there is lost.
    bool Lost(int folderFd) const;
    // Whether a folder on the relative path (made by this recovery) or the
    // destination itself is gone: nothing can be made below it any more.
    bool Gone(const std::string& relPath) const;
    // Removes a file this recovery made in the folder, with the same rights.
    bool RemoveFile(int folderFd, const std::string& name) const;
    // Whether a file this recovery made is gone from the open folder: removed
    // since it was written. A file that cannot be looked at for another
    // reason is not gone.
    bool FileGone(int folderFd, const std::string& name) const;
    // Removes the folders MakeSubFolder and MakeMissing made that hold
    // nothing at the end: a ticked item with no file written below it leaves
    // no empty folder, a recovery that wrote nothing no destination folder.
    void RemoveEmptyFolders();

private:
    // A component of the chosen path still to walk, or of a link's target.
    struct tagStep {
        std::string name;
        bool fromLink;
    };

    // Opens the nearest existing folder with the invoking user's rights, or
    // the process's own when there is none and it is not root.
    void OpenWithRights(const std::vector<std::string>& names);
    // Opens it as root logged in itself, one component at a time.
    void OpenAsRootAlone(const std::vector<std::string>& names);
    // Puts the target's components of the link open as linkFd (O_PATH) in
    // the folder `at` before the pending ones, `at` turning to "/" for an
    // absolute target.
    static bool FollowLink(CDRUniqueFd& at, int linkFd, std::deque<tagStep>& pending);
    // Makes the recovery's own folder in the nearest one, under its name or
    // the first free "name(n)" (name then receiving it), and opens it.
    CDRUniqueFd MakeOwnFolder(std::string& name);
    // OpenFolder for a caller that holds the user's rights already.
    CDRUniqueFd EnterFolder(const std::string& relPath) const;

    std::optional<BaseCore::tagFileRights> m_rights;
    eDestinationProblem m_problem = eDestinationProblem::kMissing;
    CDRUniqueFd m_root;  // the nearest existing folder until MakeMissing
    std::vector<std::string> m_missing;
    std::string m_rootText;
    eLastFolder m_last;
    std::unordered_map<std::string, unsigned long> m_nextSuffix;  // per folder and name; a folder's ends with "/"
    std::vector<std::string> m_madeFolders;                       // relative paths, in the order made
    // A folder of the destination's path MakeMissing made, in its open parent.
    struct tagMadeMissing {
        CDRUniqueFd parent;
        std::string name;
    };
    std::vector<tagMadeMissing> m_madeMissing;  // in the order made
    CDRDeviceCall::Unanswered m_notAnswering = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace NORV
