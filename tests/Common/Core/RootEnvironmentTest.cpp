// What a root process keeps of the environment its caller carried in: root's
// own home, and the caller's X authority file only as the caller may read it.
#include "Core/RootEnvironment.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "Core/ProgramStart.h"
#include "Core/XAuthorityCopy.h"
#include "NobodyHome.h"
#include "ScopedUserRights.h"

// The test walks this process's environment array directly so it can save and compare every entry.
extern char** environ;

namespace {

using BaseCore::RootEnvironmentOf;

// Each rebuilt environment begins with these five entries in this order, or with four when there
// is no home. Caller entries that are kept follow in their given order.
const std::string kPath = std::string("PATH=") + BaseCore::kSystemSearchPath;
const std::string kOwnHome = "/root";
const std::string kHome = "HOME=" + kOwnHome;
const std::string kBus = "DBUS_SESSION_BUS_ADDRESS=disabled:";
const std::string kNoBridge = "NO_AT_BRIDGE=1";
const std::string kNoCursorThemes = "XCURSOR_PATH=/dev/null";

// RootEnvironmentOf is checked as a pure function of the given entries and root's home. Names must
// match whole, so DISPLAYX, LC_ and HOMEDIR go, and an entry without "=" goes as well.
TEST(RootEnvironment, OnlyTheAllowedEntriesStayAndPathIsTheSystems)
{
    struct Case {
        const char* why;
        std::vector<std::string> given;
        std::vector<std::string> kept;
    };
    const Case kCases[] = {
        {"display, language and who started us stay",
         {"DISPLAY=:0", "XAUTHORITY=/home/u/.Xauthority", "LANG=zh_CN.UTF-8", "LC_ALL=C", "SUDO_UID=1000",
          "SUDO_GID=1000", "PKEXEC_UID=1000", "TOLVAREC_DISK_IMAGES=/home/u/a.img"},
         {kPath, kHome, kBus, kNoBridge, kNoCursorThemes, "DISPLAY=:0", "XAUTHORITY=/home/u/.Xauthority",
          "LANG=zh_CN.UTF-8", "LC_ALL=C", "SUDO_UID=1000", "SUDO_GID=1000", "PKEXEC_UID=1000",
          "TOLVAREC_DISK_IMAGES=/home/u/a.img"}},
        {"the caller's home gives way to root's own",
         {"HOME=/home/u"},
         {kPath, kHome, kBus, kNoBridge, kNoCursorThemes}},
        {"plugin, library and loader paths go",
         {"QT_PLUGIN_PATH=/home/u/p", "QT_QPA_PLATFORM_PLUGIN_PATH=/home/u/q", "LD_LIBRARY_PATH=/home/u/l",
          "LD_PRELOAD=/home/u/x.so", "QT_QPA_PLATFORM=offscreen"},
         {kPath, kHome, kBus, kNoBridge, kNoCursorThemes}},
        {"the caller's PATH is replaced",
         {"PATH=/home/u/bin:/usr/bin"},
         {kPath, kHome, kBus, kNoBridge, kNoCursorThemes}},
        {"a temporary folder and an elevator of the caller's go",
         {"TMPDIR=/home/u/t", "TOLVAREC_ELEVATOR=/home/u/e", "TOLVAREC_URL_OPENER=/home/u/o"},
         {kPath, kHome, kBus, kNoBridge, kNoCursorThemes}},
        {"names are whole: prefixes and suffixes of kept names go",
         {"DISPLAYX=1", "XDISPLAY=1", "LC_=1", "LANGUAGE=en", "HOMEDIR=/x"},
         {kPath, kHome, kBus, kNoBridge, kNoCursorThemes}},
        {"an entry without \"=\" goes", {"DISPLAY"}, {kPath, kHome, kBus, kNoBridge, kNoCursorThemes}},
        {"the caller's session bus and accessibility settings give way to no bus and no bridge",
         {"DBUS_SESSION_BUS_ADDRESS=unix:path=/home/u/bus", "NO_AT_BRIDGE=0", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1",
          "AT_SPI_BUS_ADDRESS=unix:path=/home/u/a11y"},
         {kPath, kHome, kBus, kNoBridge, kNoCursorThemes}},
        {"the caller's cursor search path and theme give way to a path below which nothing resolves",
         {"XCURSOR_PATH=/home/u/icons", "XCURSOR_THEME=../../home/u/t"},
         {kPath, kHome, kBus, kNoBridge, kNoCursorThemes}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(RootEnvironmentOf(c.given, kOwnHome), c.kept);
    }
    EXPECT_EQ(RootEnvironmentOf({"HOME=/home/u"}, ""),
              (std::vector<std::string>{kPath, kBus, kNoBridge, kNoCursorThemes}))
        << "no home of our own: none";
}

std::vector<std::string> ThisEnvironment()
{
    std::vector<std::string> entries;
    // The loop stops at once if environ itself is null, as it may be after clearenv.
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) entries.emplace_back(*entry);
    return entries;
}

void Restore(const std::vector<std::string>& entries)
{
    // Each value is everything after the first '=', so values that hold '=' come back whole.
    // Entries without '=' are skipped.
    clearenv();
    for (const std::string& entry : entries) {
        const size_t equals = entry.find('=');
        if (equals != std::string::npos) setenv(entry.substr(0, equals).c_str(), entry.c_str() + equals + 1, 1);
    }
}

TEST(RootEnvironment, ThisProcessAsRootKeepsOnlyTheAllowedEntries)
{
    // The environment is saved first and restored straight after the rebuild, before any ASSERT
    // can end the test early, so later tests see the original entries.
    const std::vector<std::string> saved = ThisEnvironment();
    setenv("QT_PLUGIN_PATH", "/home/u/plugins", 1);
    setenv("DISPLAY", ":9", 1);
    setenv("HOME", "/home/u", 1);
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/home/u/bus", 1);
    BaseCore::RebuildRootEnvironment();
    const std::vector<std::string> after = ThisEnvironment();
    Restore(saved);
    const auto has = [&after](const std::string& entry) {
        return std::find(after.begin(), after.end(), entry) != after.end();
    };
    EXPECT_TRUE(has("DISPLAY=:9"));
    if (geteuid() == 0) {
        const passwd* root = getpwuid(0);
        ASSERT_NE(root, nullptr);
        EXPECT_FALSE(has("QT_PLUGIN_PATH=/home/u/plugins"));
        EXPECT_TRUE(has(kPath));
        EXPECT_TRUE(has(kBus)) << "no session bus, so none is looked for on the caller's display";
        EXPECT_TRUE(has(kNoBridge));
        EXPECT_TRUE(has(std::string("HOME=") + root->pw_dir)) << "root's own home, from the user database";
        // Rebuilding an environment that is already rebuilt changes nothing, which shows it holds
        // only allowed entries.
        EXPECT_EQ(after, RootEnvironmentOf(after, root->pw_dir)) << "nothing beyond the allowed entries";
    } else {
        EXPECT_TRUE(has("QT_PLUGIN_PATH=/home/u/plugins")) << "a plain user's environment stays";
        EXPECT_TRUE(has("HOME=/home/u"));
    }
}

// What XAUTHORITY names once a root process working for "nobody" rebuilt its
// environment, and the caller's value kept for programs started as them.
struct tagAuthorityRun {
    std::optional<std::string> authority;
    std::string caller;
};

// Sets or unsets XAUTHORITY, rebuilds, and copies both the new XAUTHORITY and CallerXAuthority()
// into the result before Restore brings the environment back.
tagAuthorityRun RebuildWithAuthority(const std::optional<std::string>& path)
{
    const std::vector<std::string> saved = ThisEnvironment();
    if (path) {
        setenv("XAUTHORITY", path->c_str(), 1);
    } else {
        unsetenv("XAUTHORITY");
    }
    BaseCore::RebuildRootEnvironment();
    tagAuthorityRun run;
    if (const char* authority = std::getenv("XAUTHORITY")) run.authority = authority;
    if (const char* caller = BaseCore::CallerXAuthority()) run.caller = caller;
    Restore(saved);
    return run;
}

std::string Content(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool WriteOwned(const std::string& path, const std::string& bytes, uid_t owner)
{
    // The temporary stream is closed at the end of the statement, so the bytes are on disk before
    // chown and chmod. The owner's id serves as both uid and gid.
    std::ofstream(path, std::ios::binary) << bytes;
    return chown(path.c_str(), owner, owner) == 0 && chmod(path.c_str(), 0600) == 0;
}

// Which file the copy is read from, and with whose rights, over a user
// database of the test's own: unset, Xlib would read the file in the home of
// the process's own user, root's, whose cookie must never reach a display the
// caller named; the invoking user's home is meant.
TEST(RootEnvironment, TheAuthorityIsReadFromTheFileOfTheUserItIsReadAs)
{
    constexpr uid_t kUser = 1234;
    constexpr uid_t kUnknownUser = 4321;
    struct tagRead {
        std::string path;
        std::optional<uid_t> as;
        bool operator==(const tagRead& other) const { return path == other.path && as == other.as; }
    };
    std::vector<tagRead> reads;
    BaseCore::tagAuthorityReading reading;
    // The fake user database knows every id except kUnknownUser and gives each one the home
    // "/home/u<uid>".
    reading.findUser = [](uid_t uid) -> std::optional<BaseCore::tagUserAccount> {
        if (uid == kUnknownUser) return std::nullopt;
        BaseCore::tagUserAccount account;
        account.uid = uid;
        account.home = "/home/u" + std::to_string(uid);
        return account;
    };
    // Records which path was read and as which uid, then returns a marker so the test can tell
    // whose copy came back.
    reading.copy = [&reads](const std::string& path, const std::optional<BaseCore::tagFileRights>& rights) {
        reads.push_back({path, rights ? std::optional<uid_t>(rights->uid) : std::nullopt});
        return "copy of " + path;
    };
    // With no rights given, the home is expected from the process's own user, which is looked up
    // through findUser.
    const std::string ownHome = "/home/u" + std::to_string(geteuid());
    struct tagCase {
        const char* why;
        const char* value;
        std::optional<uid_t> user;
        std::vector<tagRead> reads;
    };
    // clang-format off
    const tagCase kCases[] = {
        {"unset, started for a user", nullptr, kUser, {{"/home/u1234/.Xauthority", kUser}}},
        {"unset, root logged in itself", nullptr, std::nullopt, {{ownHome + "/.Xauthority", std::nullopt}}},
        {"set, started for a user", "/tmp/a", kUser, {{"/tmp/a", kUser}}},
        {"unset, for a user the database does not know", nullptr, kUnknownUser, {}},
    };
    // clang-format on
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.why);
        reads.clear();
        std::optional<BaseCore::tagFileRights> rights;
        // The user's id fills every field of the rights, and the groups list holds just that id.
        if (c.user) rights = BaseCore::tagFileRights{*c.user, *c.user, {*c.user}};
        const std::string copy = BaseCore::CallerAuthorityCopy(c.value, rights, reading);
        EXPECT_EQ(reads, c.reads);
        // When nothing was read, the copy must be empty.
        EXPECT_EQ(copy, c.reads.empty() ? std::string() : "copy of " + c.reads[0].path);
    }
}

TEST(RootEnvironment, TheAuthorityFileIsReadAsTheCallerIntoAPrivateCopy)
{
    if (geteuid() != 0) GTEST_SKIP() << "only a process run as root replaces the authority file";
    CNobodyHome nobody;
    ASSERT_TRUE(nobody.Made());
    const uid_t nobodyId = CScopedUserRights::NobodyId();
    const std::string cookie = "MIT-MAGIC-COOKIE-1 of nobody's";
    const std::string own = nobody.Home() + "/.Xauthority";
    ASSERT_TRUE(WriteOwned(own, cookie, nobodyId));
    const std::string rootOnly = nobody.RootOnly() + "/.Xauthority";
    ASSERT_TRUE(WriteOwned(rootOnly, "root's cookie", 0));
    const std::string large = nobody.Home() + "/large";
    // One byte over kMaxXAuthorityBytes.
    ASSERT_TRUE(WriteOwned(large, std::string(BaseCore::kMaxXAuthorityBytes + 1, 'x'), nobodyId));
    const std::string pipe = nobody.Home() + "/pipe";
    // A pipe with no writer; a blocking open for reading would wait for one.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0666), 0);
    const std::string link = nobody.LinkInHome("link", own);

    const tagAuthorityRun taken = RebuildWithAuthority(own);
    ASSERT_TRUE(taken.authority.has_value());
    // XAUTHORITY now names another file with the same bytes. That file is owned by root with mode
    // 0600.
    EXPECT_NE(*taken.authority, own);
    EXPECT_EQ(Content(*taken.authority), cookie);
    struct stat info {};
    ASSERT_EQ(stat(taken.authority->c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_EQ(info.st_uid, 0u);
    EXPECT_EQ(taken.caller, own) << "a program started as the caller gets the caller's file";

    struct Case {
        const char* why;
        std::optional<std::string> path;
    };
    // Unset, Xlib would read root's own file and send root's cookie to the
    // display the caller named: the copy is of the invoking user's file in
    // their home from the user database, and nobody's has none.
    const std::string nobodyHome = getpwuid(nobodyId)->pw_dir;
    // Without this file, the unset case has nothing to copy and must end with an empty authority.
    ASSERT_TRUE(access((nobodyHome + "/.Xauthority").c_str(), F_OK) != 0) << "nobody has an authority file";
    const Case kEmpty[] = {
        {"unset, the user's home holding none", std::nullopt},
        {"a file of root's the caller may not read", rootOnly},
        {"a link", link},
        {"a named pipe, which must not hold the start", pipe},
        {"a device", "/dev/zero"},
        {"a file larger than any authority file", large},
        {"a missing file", nobody.Home() + "/missing"},
    };
    for (const Case& c : kEmpty) {
        SCOPED_TRACE(c.why);
        const tagAuthorityRun run = RebuildWithAuthority(c.path);
        ASSERT_TRUE(run.authority.has_value()) << "never unset";
        // Even when nothing is taken, XAUTHORITY names a descriptor of this process under
        // /proc/<pid>/fd/, and it reads as empty.
        EXPECT_EQ(run.authority->rfind("/proc/" + std::to_string(getpid()) + "/fd/", 0), 0u) << *run.authority;
        EXPECT_EQ(Content(*run.authority), "") << "no cookie at all";
        // An unset value is expected to come back as "".
        EXPECT_EQ(run.caller, c.path.value_or("")) << "a program started as the caller gets what the caller gave";
    }
}

}  // namespace
