#include "RunUser.h"

#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

extern char** environ;

namespace urlopen {

namespace {

// What the child of a root process takes over from it: enough to reach the
// user's display and desktop session, nothing that steers programs.
constexpr const char* kKeptVariables[] = {"DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "LANG", "LC_ALL",
                                          "XDG_CURRENT_DESKTOP"};
constexpr char kUserPath[] = "PATH=/usr/local/bin:/usr/bin:/bin";

struct UserFacts {
    uid_t uid = 0;
    gid_t gid = 0;
    std::vector<gid_t> groups;
    std::vector<std::string> environment;
};

bool ReadUser(uid_t uid, UserFacts& facts)
{
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) return false;
    facts.uid = uid;
    facts.gid = entry.pw_gid;
    int count = 64;
    facts.groups.resize(static_cast<size_t>(count));
    if (getgrouplist(entry.pw_name, entry.pw_gid, facts.groups.data(), &count) < 0) {
        facts.groups.resize(static_cast<size_t>(count));
        if (getgrouplist(entry.pw_name, entry.pw_gid, facts.groups.data(), &count) < 0) return false;
    }
    facts.groups.resize(static_cast<size_t>(count));

    facts.environment = {std::string("HOME=") + entry.pw_dir, std::string("USER=") + entry.pw_name,
                         std::string("LOGNAME=") + entry.pw_name, kUserPath};
    for (const char* name : kKeptVariables) {
        if (const char* value = std::getenv(name)) facts.environment.push_back(std::string(name) + "=" + value);
    }
    const std::string runtime = "/run/user/" + std::to_string(uid);
    struct stat info {};
    if (stat(runtime.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == uid) {
        facts.environment.push_back("XDG_RUNTIME_DIR=" + runtime);
        facts.environment.push_back("DBUS_SESSION_BUS_ADDRESS=unix:path=" + runtime + "/bus");
    }
    return true;
}

std::vector<char*> Pointers(const std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (const std::string& text : texts) pointers.push_back(const_cast<char*>(text.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}

// Runs between fork and exec: system calls only. Reports errno through
// report and ends when anything fails.
[[noreturn]] void BecomeAndExec(const char* path, char* const* argv, char* const* envp, const UserFacts* user,
                                int report)
{
    if (user != nullptr) {
        const bool dropped = setgroups(user->groups.size(), user->groups.data()) == 0 &&
                             setresgid(user->gid, user->gid, user->gid) == 0 &&
                             setresuid(user->uid, user->uid, user->uid) == 0 && getuid() != 0 && geteuid() != 0;
        if (!dropped) {
            const int error = errno != 0 ? errno : EPERM;
            (void)!write(report, &error, sizeof(error));
            _exit(127);
        }
    }
    execve(path, argv, envp);
    const int error = errno;
    (void)!write(report, &error, sizeof(error));
    _exit(127);
}

}  // namespace

std::string FindProgram(const std::string& name, const std::string& searchPath)
{
    if (name.empty()) return std::string();
    if (name.find('/') != std::string::npos) return access(name.c_str(), X_OK) == 0 ? name : std::string();
    size_t start = 0;
    while (start <= searchPath.size()) {
        size_t end = searchPath.find(':', start);
        if (end == std::string::npos) end = searchPath.size();
        const std::string folder = searchPath.substr(start, end - start);
        if (!folder.empty() && folder[0] == '/') {
            const std::string candidate = folder + "/" + name;
            struct stat info {};
            if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(candidate.c_str(), X_OK) == 0) {
                return candidate;
            }
        }
        start = end + 1;
    }
    return std::string();
}

eRunStatus RunAsUser(const std::string& path, const std::vector<std::string>& args, uid_t user)
{
    const bool asRoot = geteuid() == 0;
    UserFacts facts;
    if (asRoot && (user == 0 || !ReadUser(user, facts))) return eRunStatus::StartFailed;
    std::vector<char*> argv = Pointers(args);
    std::vector<char*> envp = asRoot ? Pointers(facts.environment) : std::vector<char*>();
    char* const* environment = asRoot ? envp.data() : environ;

    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) return eRunStatus::StartFailed;
    const pid_t child = fork();
    if (child == 0) {
        close(report[0]);
        BecomeAndExec(path.c_str(), argv.data(), environment, asRoot ? &facts : nullptr, report[1]);
    }
    close(report[1]);
    if (child < 0) {
        close(report[0]);
        return eRunStatus::StartFailed;
    }
    int error = 0;
    ssize_t got;
    do {
        got = read(report[0], &error, sizeof(error));
    } while (got < 0 && errno == EINTR);
    close(report[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (got > 0) return eRunStatus::StartFailed;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? eRunStatus::Exited0 : eRunStatus::ExitedOther;
}

}  // namespace urlopen
