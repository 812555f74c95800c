// The environment a root process keeps of what started it. sudo -E or an
// env_keep line carries in whatever the user had set (QT_PLUGIN_PATH,
// LD_LIBRARY_PATH, TMPDIR, a program to run as an elevator...), and root must
// load, run or place nothing by it: only the display, the language, the home
// folder, who started us and the disk images stay, and PATH is the system's.
#pragma once

#include <string>
#include <vector>

namespace BaseCore {

// The "NAME=value" entries of environment that a root process keeps, in
// their order, with PATH set to the system's search path (first when it was
// not there).
std::vector<std::string> RootEnvironmentOf(const std::vector<std::string>& environment);

// When the effective user is root, replaces this process's environment with
// RootEnvironmentOf it; otherwise changes nothing. Call it before any thread
// or library reads the environment (before the application object exists).
void RebuildRootEnvironment();

}  // namespace BaseCore
