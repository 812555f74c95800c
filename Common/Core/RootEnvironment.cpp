#include "Core/RootEnvironment.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <iterator>
#include <optional>

#include "Core/FileRightsScope.h"
#include "Core/ProgramStart.h"
#include "Core/UserAccount.h"
#include "Core/XAuthorityCopy.h"

extern char** environ;

namespace BaseCore {

namespace {

constexpr const char* kKeptNames[] = {"DISPLAY",    "XAUTHORITY",          "LANG", "SUDO_UID", "SUDO_GID",
                                      "PKEXEC_UID", "TOLVAREC_DISK_IMAGES"};
constexpr char kLocalePrefix[] = "LC_";
// Without a session bus address libdbus would run dbus-launch, which takes
// the address from a property of the caller's display (any of its clients
// may set it) or starts a session daemon of root's that outlives us. The
// accessibility bridge would need that bus: it is off too.
constexpr const char* kSessionBusOff[] = {"DBUS_SESSION_BUS_ADDRESS=disabled:", "NO_AT_BRIDGE=1"};
// The cursor library joins a theme name that any client of the display may
// set (the resource Xcursor.theme, the settings manager's
// Gtk/CursorThemeName) to each folder of its search path, follows "..", and
// reads what it finds there: no search path of folders keeps it in root's.
// A file as the only entry leaves no name below it that resolves, so the
// pointer takes the X server's own cursors and no theme file is opened.
constexpr char kCursorPathOff[] = "XCURSOR_PATH=/dev/null";
constexpr char kAuthorityName[] = "XAUTHORITY";
constexpr char kDefaultAuthorityName[] = ".Xauthority";
// Names no cookie, when not even an empty copy could be made.
constexpr char kNoAuthority[] = "/dev/null";

// What the caller's XAUTHORITY was once replaced (nothing: unset); set
// before any thread starts.
struct tagCallerAuthority {
    bool replaced = false;
    std::optional<std::string> value;
};

tagCallerAuthority& CallerAuthorityStore()
{
    static tagCallerAuthority authority;
    return authority;
}

bool IsKept(const std::string& name)
{
    for (const char* kept : kKeptNames) {
        if (name == kept) return true;
    }
    return name.compare(0, sizeof(kLocalePrefix) - 1, kLocalePrefix) == 0 && name.size() >= sizeof(kLocalePrefix);
}

// XAUTHORITY always names a private copy: unset, Xlib would read the file in
// root's home and send root's cookie to the display the caller named. What
// cannot be read leaves an empty copy, so no cookie at all.
void ReplaceAuthority()
{
    tagCallerAuthority& caller = CallerAuthorityStore();
    caller = tagCallerAuthority{true, std::nullopt};
    if (const char* authority = std::getenv(kAuthorityName)) caller.value = authority;
    std::string copy = CallerAuthorityCopy(caller.value ? caller.value->c_str() : nullptr, InvokingUserFileRights(),
                                           SystemAuthorityReading());
    if (copy.empty()) copy = SealedXAuthorityCopy(std::string());
    setenv(kAuthorityName, copy.empty() ? kNoAuthority : copy.c_str(), 1);
}

}  // namespace

tagAuthorityReading SystemAuthorityReading() { return {FindUserAccount, PrivateXAuthorityCopy}; }

std::string CallerAuthorityCopy(const char* callerValue, const std::optional<tagFileRights>& rights,
                                const tagAuthorityReading& reading)
{
    std::string source = callerValue ? callerValue : std::string();
    // The file Xlib reads when XAUTHORITY is unset, for the user it is read as.
    if (!callerValue) {
        const std::optional<tagUserAccount> user = reading.findUser(rights ? rights->uid : geteuid());
        if (user && !user->home.empty()) source = user->home + "/" + kDefaultAuthorityName;
    }
    return source.empty() ? std::string() : reading.copy(source, rights);
}

std::vector<std::string> RootEnvironmentOf(const std::vector<std::string>& environment, const std::string& ownHome)
{
    std::vector<std::string> kept = {std::string("PATH=") + kSystemSearchPath};
    if (!ownHome.empty()) kept.push_back("HOME=" + ownHome);
    kept.insert(kept.end(), std::begin(kSessionBusOff), std::end(kSessionBusOff));
    kept.push_back(kCursorPathOff);
    for (const std::string& entry : environment) {
        const size_t equals = entry.find('=');
        if (equals != std::string::npos && IsKept(entry.substr(0, equals))) kept.push_back(entry);
    }
    return kept;
}

void RebuildRootEnvironment()
{
    if (geteuid() != 0) return;
    std::vector<std::string> current;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) current.emplace_back(*entry);
    const std::optional<tagUserAccount> self = FindUserAccount(geteuid());
    const std::vector<std::string> kept = RootEnvironmentOf(current, self ? self->home : std::string());
    clearenv();
    for (const std::string& entry : kept) {
        const size_t equals = entry.find('=');
        setenv(entry.substr(0, equals).c_str(), entry.c_str() + equals + 1, 1);
    }
    ReplaceAuthority();
}

const char* CallerXAuthority()
{
    const tagCallerAuthority& caller = CallerAuthorityStore();
    if (!caller.replaced) return std::getenv(kAuthorityName);
    return caller.value ? caller.value->c_str() : nullptr;
}

}  // namespace BaseCore
