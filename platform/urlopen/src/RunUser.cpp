#include "RunUser.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "Core/ProgramStart.h"
#include "Core/RootEnvironment.h"

namespace urlopen {

namespace {

// What the child of a root process takes over from it: enough to reach the
// user's display and desktop session, nothing that steers programs. The
// X authority file is the caller's own, not root's private copy.
constexpr const char* kKeptVariables[] = {"DISPLAY", "WAYLAND_DISPLAY", "LANG", "LC_ALL", "XDG_CURRENT_DESKTOP"};
constexpr char kUserPath[] = "PATH=/usr/local/bin:/usr/bin:/bin";

std::vector<std::string> UserEnvironment(const BaseCore::tagUserAccount& user)
{
    std::vector<std::string> environment = {"HOME=" + user.home, "USER=" + user.name, "LOGNAME=" + user.name,
                                            kUserPath};
    for (const char* name : kKeptVariables) {
        if (const char* value = std::getenv(name)) environment.push_back(std::string(name) + "=" + value);
    }
    if (const char* authority = BaseCore::CallerXAuthority())
        environment.push_back(std::string("XAUTHORITY=") + authority);
    const std::string runtime = "/run/user/" + std::to_string(user.uid);
    struct stat info {};
    if (stat(runtime.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == user.uid) {
        environment.push_back("XDG_RUNTIME_DIR=" + runtime);
        environment.push_back("DBUS_SESSION_BUS_ADDRESS=unix:path=" + runtime + "/bus");
    }
    return environment;
}

// Nobody waits for the opener's end, so a failure is told here.
void ReapInBackground(pid_t child, const std::string& path)
{
    std::thread([child, path] {
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {}
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return;
        const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::fprintf(stderr, "the page opener \"%s\" ended with status %d\n", path.c_str(), code);
    }).detach();
}

}  // namespace

eRunStatus StartAsUser(const std::string& path, const std::vector<std::string>& args, uid_t user)
{
    BaseCore::tagProgramStart start;
    start.path = path;
    start.args = args;
    if (geteuid() == 0) {
        start.runAs = user != 0 ? BaseCore::FindUserAccount(user) : std::nullopt;
        if (!start.runAs) return eRunStatus::StartFailed;
        start.environment = UserEnvironment(*start.runAs);
    }
    const pid_t child = BaseCore::StartProgram(start);
    if (child < 0) return eRunStatus::StartFailed;
    ReapInBackground(child, path);
    return eRunStatus::Started;
}

}  // namespace urlopen
