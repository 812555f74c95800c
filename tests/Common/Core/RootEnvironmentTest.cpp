// What a root process keeps of the environment its caller carried in.
#include "Core/RootEnvironment.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Core/ProgramStart.h"

extern char** environ;

namespace {

using BaseCore::RootEnvironmentOf;

const std::string kPath = std::string("PATH=") + BaseCore::kSystemSearchPath;

TEST(RootEnvironment, OnlyTheAllowedEntriesStayAndPathIsTheSystems)
{
    struct Case {
        const char* why;
        std::vector<std::string> given;
        std::vector<std::string> kept;
    };
    const Case kCases[] = {
        {"display, language, home and who started us stay",
         {"DISPLAY=:0", "XAUTHORITY=/home/u/.Xauthority", "LANG=zh_CN.UTF-8", "LC_ALL=C", "HOME=/home/u",
          "SUDO_UID=1000", "SUDO_GID=1000", "PKEXEC_UID=1000", "TOLVAREC_DISK_IMAGES=/home/u/a.img"},
         {kPath, "DISPLAY=:0", "XAUTHORITY=/home/u/.Xauthority", "LANG=zh_CN.UTF-8", "LC_ALL=C", "HOME=/home/u",
          "SUDO_UID=1000", "SUDO_GID=1000", "PKEXEC_UID=1000", "TOLVAREC_DISK_IMAGES=/home/u/a.img"}},
        {"plugin, library and loader paths go",
         {"QT_PLUGIN_PATH=/home/u/p", "QT_QPA_PLATFORM_PLUGIN_PATH=/home/u/q", "LD_LIBRARY_PATH=/home/u/l",
          "LD_PRELOAD=/home/u/x.so", "QT_QPA_PLATFORM=offscreen"},
         {kPath}},
        {"the caller's PATH is replaced", {"PATH=/home/u/bin:/usr/bin"}, {kPath}},
        {"a temporary folder and an elevator of the caller's go",
         {"TMPDIR=/home/u/t", "TOLVAREC_ELEVATOR=/home/u/e", "TOLVAREC_URL_OPENER=/home/u/o"},
         {kPath}},
        {"names are whole: prefixes and suffixes of kept names go",
         {"DISPLAYX=1", "XDISPLAY=1", "LC_=1", "LANGUAGE=en", "HOMEDIR=/x"},
         {kPath}},
        {"an entry without \"=\" goes", {"DISPLAY"}, {kPath}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(RootEnvironmentOf(c.given), c.kept);
    }
}

std::vector<std::string> ThisEnvironment()
{
    std::vector<std::string> entries;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) entries.emplace_back(*entry);
    return entries;
}

void Restore(const std::vector<std::string>& entries)
{
    clearenv();
    for (const std::string& entry : entries) {
        const size_t equals = entry.find('=');
        if (equals != std::string::npos) setenv(entry.substr(0, equals).c_str(), entry.c_str() + equals + 1, 1);
    }
}

TEST(RootEnvironment, ThisProcessAsRootKeepsOnlyTheAllowedEntries)
{
    const std::vector<std::string> saved = ThisEnvironment();
    setenv("QT_PLUGIN_PATH", "/home/u/plugins", 1);
    setenv("DISPLAY", ":9", 1);
    BaseCore::RebuildRootEnvironment();
    const std::vector<std::string> after = ThisEnvironment();
    Restore(saved);
    const auto has = [&after](const std::string& entry) {
        return std::find(after.begin(), after.end(), entry) != after.end();
    };
    EXPECT_TRUE(has("DISPLAY=:9"));
    if (geteuid() == 0) {
        EXPECT_FALSE(has("QT_PLUGIN_PATH=/home/u/plugins"));
        EXPECT_TRUE(has(kPath));
        EXPECT_EQ(after, RootEnvironmentOf(after)) << "nothing beyond the allowed entries";
    } else {
        EXPECT_TRUE(has("QT_PLUGIN_PATH=/home/u/plugins")) << "a plain user's environment stays";
    }
}

}  // namespace
