// A path a user names (her Desktop, a destination she types) may lead,
// through a link, into a mount whose daemon stopped, where every look hangs;
// the mount table alone takes the path as written and answers for the mount
// the link lies in. The path is walked as the kernel walks it instead, each
// look on a thread of its own.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "diskarb/AnswerBound.h"
#include "diskarb/BoundedStat.h"

namespace diskarb {

// Each step is looked at (lstat, readlink) within `within`, and the mount
// each step enters is asked first whether it answers, so a later walk into
// a mount that hangs is told at once while one look at it hangs. The path
// with every link of its existing part resolved (what does not exist yet
// follows as written); nothing when a look did not come back in time. A
// path that is not a full one is given back as it is, nothing looked at.
std::optional<std::string> ResolveAnswering(const std::string& path, std::chrono::milliseconds within = AnswerBound(),
                                            const std::string& mountInfo = "/proc/self/mountinfo");

}  // namespace diskarb
