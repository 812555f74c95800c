/*
 * Resolves an absolute path name by name, with every look bounded in time. A mount is asked to
 * answer before the first name under it is looked at, and each lstat and readlink runs through
 * CallWithin. Names wait in a queue: a link's target goes to its front and, when absolute,
 * restarts from the root. No answer from a mount or a step empties the whole result, while a name
 * that cannot be looked at ends the walk with the rest appended as written.
 */
#include "diskarb/PathWalk.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <vector>

#include "BoundedCall.h"
#include "MountTable.h"

namespace diskarb {

namespace {

// The kernel's own bound on the links one walk follows.
constexpr int kMaxLinks = 40;

// What one step of a walk found at its name.
struct tagStep {
    int error = 0;
    bool link = false;
    std::string target;
};

std::optional<tagStep> LookAtStep(const std::string& path, std::chrono::milliseconds within)
{
    // The lambda holds its own copy of the path, so it needs nothing from the caller's frame.
    return CallWithin<tagStep>(path, within, [path] {
        tagStep step;
        struct stat status {};
        if (::lstat(path.c_str(), &status) != 0) {
            step.error = errno;
        } else if (S_ISLNK(status.st_mode)) {
            char target[PATH_MAX];
            const ssize_t length = ::readlink(path.c_str(), target, sizeof(target));
            if (length < 0) step.error = errno;
            // A zero-byte target still counts as a link; its empty target adds no names, so the
            // walk stays at the link's parent.
            step.link = length >= 0;
            if (length > 0) step.target.assign(target, static_cast<size_t>(length));
        }
        return std::optional<tagStep>(step);
    });
}

// Empty pieces are dropped, so "/a//b/" gives "a" and "b"; when pushed at the front they keep
// their order ahead of the names still waiting.
void PushNames(const std::string& path, std::deque<std::string>& names, bool atFront)
{
    std::vector<std::string> split;
    size_t start = 0;
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        if (slash > start) split.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    if (atFront)
        names.insert(names.begin(), split.begin(), split.end());
    else
        names.insert(names.end(), split.begin(), split.end());
}

// Works on text only: "/a/b" gives "/a", "/a" gives "" (the root), and "" stays "".
std::string Parent(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

}  // namespace

std::optional<std::string> ResolveAnswering(const std::string& path, std::chrono::milliseconds within,
                                            const std::string& mountInfo)
{
    if (path.empty() || path[0] != '/') return path;
    const std::vector<MountEntry> mounts = ReadMountTable(mountInfo);
    std::deque<std::string> names;
    PushNames(path, names, false);
    // "" stands for "/" until a name is added.
    std::string resolved;
    std::string askedMount;
    int links = 0;
    while (!names.empty()) {
        const std::string name = names.front();
        names.pop_front();
        if (name == ".") continue;
        if (name == "..") {
            resolved = Parent(resolved);
            continue;
        }
        const std::string next = resolved + "/" + name;
        const MountEntry* mount = MountOfPath(mounts, next);
        // Only the mount asked last is remembered, so a run of names under one mount asks it once,
        // while leaving it and coming back asks again.
        if (mount != nullptr && mount->mountPoint != askedMount) {
            if (!MountAnswersWithin(mount->mountPoint, within)) return std::nullopt;
            askedMount = mount->mountPoint;
        }
        const std::optional<tagStep> step = LookAtStep(next, within);
        if (!step) return std::nullopt;
        // Every link followed counts, and the 41st ends the walk just as a missing name would.
        if (step->error != 0 || (step->link && ++links > kMaxLinks)) {
            // Nothing further exists to be looked at: the rest as written.
            resolved = next;
            for (const std::string& rest : names) resolved += "/" + rest;
            break;
        }
        if (!step->link) {
            resolved = next;
            continue;
        }
        if (!step->target.empty() && step->target[0] == '/') resolved.clear();
        PushNames(step->target, names, true);
    }
    return resolved.empty() ? std::string("/") : resolved;
}

}  // namespace diskarb
