// Runs the opener as the user it is meant for: as root the child takes the
// user's groups and ids and a small environment of its own (home, user,
// display and session bus); otherwise it keeps this process's rights and
// environment.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace urlopen {

enum class eRunStatus { Exited0, ExitedOther, StartFailed };

// path names the program (no search). Waits for the child to end.
eRunStatus RunAsUser(const std::string& path, const std::vector<std::string>& args, uid_t user);

}  // namespace urlopen
