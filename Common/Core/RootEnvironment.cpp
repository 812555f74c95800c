#include "Core/RootEnvironment.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstring>

#include "Core/ProgramStart.h"

extern char** environ;

namespace BaseCore {

namespace {

constexpr const char* kKeptNames[] = {"DISPLAY",  "XAUTHORITY", "LANG",       "HOME",
                                      "SUDO_UID", "SUDO_GID",   "PKEXEC_UID", "TOLVAREC_DISK_IMAGES"};
constexpr char kLocalePrefix[] = "LC_";

bool IsKept(const std::string& name)
{
    for (const char* kept : kKeptNames) {
        if (name == kept) return true;
    }
    return name.compare(0, sizeof(kLocalePrefix) - 1, kLocalePrefix) == 0 && name.size() >= sizeof(kLocalePrefix);
}

}  // namespace

std::vector<std::string> RootEnvironmentOf(const std::vector<std::string>& environment)
{
    std::vector<std::string> kept = {std::string("PATH=") + kSystemSearchPath};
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
    const std::vector<std::string> kept = RootEnvironmentOf(current);
    clearenv();
    for (const std::string& entry : kept) {
        const size_t equals = entry.find('=');
        setenv(entry.substr(0, equals).c_str(), entry.c_str() + equals + 1, 1);
    }
}

}  // namespace BaseCore
