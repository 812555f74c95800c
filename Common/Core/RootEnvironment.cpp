#include "Core/RootEnvironment.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>

#include "Core/FileRightsScope.h"
#include "Core/ProgramStart.h"
#include "Core/UserAccount.h"
#include "Core/XAuthorityCopy.h"

extern char** environ;

namespace BaseCore {

namespace {

constexpr const char* kKeptNames[] = {"DISPLAY",  "XAUTHORITY", "LANG",       "SUDO_UID",
                                      "SUDO_GID", "PKEXEC_UID", "TOLVAREC_DISK_IMAGES"};
constexpr char kLocalePrefix[] = "LC_";
constexpr char kAuthorityName[] = "XAUTHORITY";

// The caller's XAUTHORITY once replaced; set before any thread starts.
std::optional<std::string>& CallerAuthorityStore()
{
    static std::optional<std::string> authority;
    return authority;
}

bool IsKept(const std::string& name)
{
    for (const char* kept : kKeptNames) {
        if (name == kept) return true;
    }
    return name.compare(0, sizeof(kLocalePrefix) - 1, kLocalePrefix) == 0 && name.size() >= sizeof(kLocalePrefix);
}

// XAUTHORITY, when set, names the private copy or goes.
void ReplaceAuthority()
{
    const char* authority = std::getenv(kAuthorityName);
    if (authority == nullptr) return;
    const std::string caller = authority;
    CallerAuthorityStore() = caller;
    const std::string copy = PrivateXAuthorityCopy(caller, InvokingUserFileRights());
    if (copy.empty()) {
        unsetenv(kAuthorityName);
    } else {
        setenv(kAuthorityName, copy.c_str(), 1);
    }
}

}  // namespace

std::vector<std::string> RootEnvironmentOf(const std::vector<std::string>& environment, const std::string& ownHome)
{
    std::vector<std::string> kept = {std::string("PATH=") + kSystemSearchPath};
    if (!ownHome.empty()) kept.push_back("HOME=" + ownHome);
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
    const std::optional<std::string>& caller = CallerAuthorityStore();
    return caller ? caller->c_str() : std::getenv(kAuthorityName);
}

}  // namespace BaseCore
