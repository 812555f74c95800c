// Starts a program as another user: everything the child needs (argument
// vector, environment, groups) is prepared before the fork, so the child
// only drops its rights and executes.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace urlopen {

enum class eRunStatus { Exited0, ExitedOther, StartFailed };

// path must name the program (no search). As root the child takes the
// user's groups and ids and a small environment of its own (home, user,
// display and session bus); otherwise it keeps this process's environment.
// Waits for the child to end.
eRunStatus RunAsUser(const std::string& path, const std::vector<std::string>& args, uid_t user);

// The program found for name: name itself when it holds a "/", else the
// first executable file of that name in the search path.
std::string FindProgram(const std::string& name, const std::string& searchPath);

}  // namespace urlopen
