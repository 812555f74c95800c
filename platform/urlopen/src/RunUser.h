// Runs the opener as the user it is meant for: as root the child takes the
// user's groups and ids and a small environment of its own (home, user,
// display and session bus); otherwise it keeps this process's rights and
// environment.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace urlopen {

enum class eRunStatus { Started, StartFailed };

// path names the program (no search). Returns once the child runs the
// program, without waiting for it to end: a browser started in the
// foreground may run for hours. The child is reaped off the calling thread,
// and a status other than 0 is told on standard error.
eRunStatus StartAsUser(const std::string& path, const std::vector<std::string>& args, uid_t user);

}  // namespace urlopen
