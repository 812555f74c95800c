// The cursor themes a root start reads. The cursor library takes the theme
// name from the display, where any of its clients may set it (the resource
// Xcursor.theme, as `xrdb -merge` sets it, or the settings manager's
// Gtk/CursorThemeName), joins it to each folder of its search path and
// follows "..": a start as root must open no file such a name leads to.
// The library keeps the search path of its first use for the process's
// life, so nothing in this program uses it before a start forked here.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QCursor>
#include <QWidget>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Core/RootEnvironment.h"
#include "DisplayClient.h"
#include "ScopedEnv.h"
#include "TestFolder.h"

namespace {

using Clock = std::chrono::steady_clock;

// How long the start may take before the case fails, and how often its end
// is looked for meanwhile.
constexpr std::chrono::seconds kStartBound{60};
constexpr std::chrono::milliseconds kPoll{20};

// The names of the files opened in the watched folders since they were watched.
class COpenedFiles {
public:
    COpenedFiles() : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}
    ~COpenedFiles() { close(m_fd); }
    COpenedFiles(const COpenedFiles&) = delete;
    COpenedFiles& operator=(const COpenedFiles&) = delete;

    bool Watch(const std::string& folder) { return inotify_add_watch(m_fd, folder.c_str(), IN_OPEN) >= 0; }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        alignas(inotify_event) char events[4096];
        for (ssize_t got; (got = read(m_fd, events, sizeof(events))) > 0;) {
            for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(events + at);
                names.push_back(event->len > 0 ? event->name : ".");
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return names;
    }

private:
    int m_fd;
};

// A theme folder of the caller's: the cursor library opens index.theme in it
// for every cursor the theme lacks, to read whom it inherits from.
struct tagCallerTheme {
    CTestFolder folder;
    std::string path;
    bool made = false;
    tagCallerTheme()
    {
        chmod(folder.Path().c_str(), 0755);
        path = folder.MakeFolder("theme");
        made = mkdir((path + "/cursors").c_str(), 0755) == 0 &&
               static_cast<bool>(std::ofstream(path + "/index.theme") << "[Icon Theme]\n");
    }
    // The theme's path as a name relative to any folder of the library's
    // search path: up to / through "..", then down to the theme.
    std::string Climbing() const { return "../../../../../../../.." + path; }
};

// The program's start as root, as main makes it (the environment rebuilt,
// then Qt), up to a window whose cursor the library has to find: its exit
// status, or -1 when it did not end within the bound (it is then killed).
int StartAsRootWithACursor()
{
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        BaseCore::RebuildRootEnvironment();
        int argc = 1;
        char name[] = "tolvarecmac";
        char* argv[] = {name, nullptr};
        {
            QApplication application(argc, argv);
            QWidget window;
            // A shape known by one name, which neither the system's themes
            // nor the server's cursor font give: the library asks every theme
            // it knows, then Qt asks the settings manager for another.
            window.setCursor(Qt::UpArrowCursor);
            window.show();
            QCoreApplication::processEvents();
        }
        _exit(0);
    }
    const Clock::time_point end = Clock::now() + kStartBound;
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (Clock::now() > end) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(kPoll);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(RootCursor, AsRootNoThemeTheDisplayNamesIsOpened)
{
    if (geteuid() != 0) GTEST_SKIP() << "only a start as root fixes its cursor themes";
    CDisplayClient client;
    if (!client.Connected()) GTEST_SKIP() << "no display (the case runs under xvfb-run)";
    struct tagCase {
        const char* why;
        std::function<void(CDisplayClient&, const std::string&)> name;
    };
    const tagCase kCases[] = {
        {"the display's resource Xcursor.theme",
         [](CDisplayClient& display, const std::string& theme) {
             display.SetResources("Xcursor.theme:\t" + theme + "\n");
         }},
        {"the settings manager's Gtk/CursorThemeName",
         [](CDisplayClient& display, const std::string& theme) { display.OfferSetting("Gtk/CursorThemeName", theme); }},
    };
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.why);
        tagCallerTheme theme;
        ASSERT_TRUE(theme.made);
        COpenedFiles opened;
        ASSERT_TRUE(opened.Watch(theme.path));
        ASSERT_TRUE(opened.Watch(theme.path + "/cursors"));
        CScopedEnv env;
        env.Set("SUDO_UID", nullptr);
        env.Set("PKEXEC_UID", nullptr);
        c.name(client, theme.Climbing());
        EXPECT_EQ(StartAsRootWithACursor(), 0);
        client.SetResources("");
        client.StopSettings();
        EXPECT_EQ(opened.Names(), std::vector<std::string>{}) << "root opened the caller's theme";
    }
}

}  // namespace
