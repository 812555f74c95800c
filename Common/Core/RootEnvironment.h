// The environment a root process keeps of what started it. sudo -E or an
// env_keep line carries in whatever the user had set (QT_PLUGIN_PATH,
// LD_LIBRARY_PATH, TMPDIR, a program to run as an elevator...), and root must
// load, run or place nothing by it: only the display, the language, who
// started us and the disk images stay, PATH is the system's and HOME root's
// own (the caller's would have Qt write its settings and read fonts and
// cursor themes there). The session bus is disabled, so nothing asks the
// caller's display where one is, and the cursor library finds no theme, so
// no theme name the display gives leads root to a file. The X authority file is read with the
// caller's rights into a private copy (XAuthorityCopy).
#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Core/FileRightsScope.h"
#include "Core/UserAccount.h"

namespace BaseCore {

// How the caller's authority file is found and read: the user database, and
// a private copy of a file read with the rights given (XAuthorityCopy).
struct tagAuthorityReading {
    std::function<std::optional<tagUserAccount>(uid_t uid)> findUser;
    std::function<std::string(const std::string& path, const std::optional<tagFileRights>& rights)> copy;
};

// The program's own: FindUserAccount and PrivateXAuthorityCopy.
tagAuthorityReading SystemAuthorityReading();

// The private copy XAUTHORITY is to name, read with the rights (none: root
// logged in itself, its own): of the file callerValue names, or when it is
// null (unset) of ".Xauthority" in the home of the user the rights are
// for, from the user database (none: the effective user's). Empty when
// nothing could be read.
std::string CallerAuthorityCopy(const char* callerValue, const std::optional<tagFileRights>& rights,
                                const tagAuthorityReading& reading);

// The "NAME=value" entries of environment that a root process keeps, in
// their order, after PATH set to the system's search path, HOME to ownHome
// (none when it is empty), the session bus disabled, the accessibility
// bridge off and the cursor search path emptied of folders.
std::vector<std::string> RootEnvironmentOf(const std::vector<std::string>& environment, const std::string& ownHome);

// When the effective user is root, replaces this process's environment with
// RootEnvironmentOf it, HOME from the user database, and XAUTHORITY naming
// a private copy of the caller's file read with the invoking user's rights:
// the file XAUTHORITY named, or when unset the one in the invoking user's
// home (root logged in itself: its own); an empty copy when it cannot be
// read, never unset. Otherwise changes nothing. Call it before
// any thread or library reads the environment (before the application object
// exists).
void RebuildRootEnvironment();

// The XAUTHORITY the caller gave when RebuildRootEnvironment replaced it
// (null when the caller gave none), for a program started as that user;
// else the present one; null when none.
const char* CallerXAuthority();

}  // namespace BaseCore
