/*
 * Starts programs by fork and exec, with every pointer array the child reads built before the
 * fork. RunChild resets the signal mask, session, hang-up handling and inherited descriptors,
 * optionally forks a keeper, takes the target user's ids and executes. A close-on-exec pipe
 * carries the child's errno back when it fails, and the pipe closing at a successful exec tells
 * StartProgram the program runs. FindProgram and ProgramSearchPath choose the file to run.
 */
#include "Core/ProgramStart.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

extern char** environ;

namespace BaseCore {

namespace {

// The pointers borrow the strings' buffers, so texts must outlive the fork; the trailing null ends
// the array as execve requires.
std::vector<char*> Pointers(const std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    pointers.reserve(texts.size() + 1);
    for (const std::string& text : texts) pointers.push_back(const_cast<char*>(text.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}

// Runs in the child: system calls only.
bool BecomeUser(const tagUserAccount& user)
{
    // Order matters: setting groups and group ids needs root's rights, which setresuid to another
    // user gives up; the getuid and geteuid checks confirm that the switch took.
    return setgroups(user.groups.size(), user.groups.data()) == 0 && setresgid(user.gid, user.gid, user.gid) == 0 &&
           setresuid(user.uid, user.uid, user.uid) == 0 && getuid() == user.uid && geteuid() == user.uid;
}

[[noreturn]] void EndChild(int report)
{
    // A failing call that left errno at 0 still reports a non-zero error, because the parent reads
    // 0 as success.
    const int error = errno != 0 ? errno : EPERM;
    if (report >= 0) (void)!write(report, &error, sizeof(error));
    _exit(kCannotStartStatus);
}

// Runs in the keeper: system calls only.
void WriteNote(const tagProgramStart& start, int status)
{
    // Only a normal exit has a status to match; a program ended by a signal gets no note.
    if (!WIFEXITED(status)) return;
    for (const auto& [code, line] : start.keeperNotes) {
        if (code == WEXITSTATUS(status)) (void)!write(STDERR_FILENO, line.data(), line.size());
    }
}

// Runs in the child: forks the grandchild that goes on to run the program,
// and stays its parent until it ends. Only the grandchild reports whether the
// program runs, so the keeper lets go of the report pipe.
void KeepParent(const tagProgramStart& start, int report)
{
    const pid_t program = fork();
    // The grandchild returns into RunChild and goes on to the user switch and exec; the keeper
    // never returns from here.
    if (program == 0) return;
    if (program < 0) EndChild(report);
    // Closing the keeper's copy of the write end lets the parent see end-of-file once the
    // grandchild executes, instead of waiting until the program ends.
    if (report >= 0) close(report);
    int status = 0;
    while (waitpid(program, &status, 0) < 0 && errno == EINTR) {}
    WriteNote(start, status);
    _exit(0);
}

[[noreturn]] void RunChild(const tagProgramStart& start, char* const* argv, char* const* envp, int report)
{
    sigset_t none;
    sigemptyset(&none);
    // The blocked signals of the parent (the ending signals among them) would otherwise survive
    // the exec into the program.
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (start.newSession) setsid();
    if (start.ignoreHangUp) {
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGHUP, &ignore, nullptr);
    }
    // Everything of ours is close-on-exec; these are handed over on purpose.
    for (const int fd : start.inheritedFds) fcntl(fd, F_SETFD, 0);
    // The keeper forks before the user switch, so it stays root while only the grandchild becomes
    // the user.
    if (start.keepParent) KeepParent(start, report);
    if (start.runAs && !BecomeUser(*start.runAs)) EndChild(report);
    // The stop comes after the user switch, so whoever continues the process finds its final ids
    // already in place.
    if (start.stopBeforeExec) raise(SIGSTOP);
    if (start.programFd >= 0) {
        // fexecve and execve return only on failure, which falls through to EndChild with their
        // errno.
        fexecve(start.programFd, argv, envp);
    } else {
        execve(start.path.c_str(), argv, envp);
    }
    EndChild(report);
}

// The errno the child reported, 0 once it executed (the pipe closed).
int ReadReport(int report)
{
    int error = 0;
    ssize_t got;
    do {
        got = read(report, &error, sizeof(error));
    } while (got < 0 && errno == EINTR);
    // A read of 0 bytes is end-of-file: the write end closed at exec.
    return got > 0 ? error : 0;
}

}  // namespace

pid_t StartProgram(const tagProgramStart& start)
{
    const std::vector<char*> argv = Pointers(start.args);
    const std::vector<char*> envp = start.environment ? Pointers(*start.environment) : std::vector<char*>();
    char* const* environment = start.environment ? envp.data() : environ;
    // A child that stops before its exec would not close the pipe soon, so the call does not wait
    // for it.
    const bool waits = start.waitForExec && !start.stopBeforeExec;
    int report[2] = {-1, -1};
    if (waits && pipe2(report, O_CLOEXEC) != 0) return -1;

    const pid_t child = fork();
    if (child == 0) {
        if (waits) close(report[0]);
        RunChild(start, argv.data(), environment, report[1]);
    }
    // Saved at once: the closes below may change errno, and child is -1 when fork failed.
    const int forkError = errno;
    if (!waits) {
        errno = forkError;
        return child;
    }
    close(report[1]);
    // When fork failed the error is the fork's own, and there is no child to read from or reap.
    const int error = child > 0 ? ReadReport(report[0]) : forkError;
    close(report[0]);
    if (error == 0) return child;
    if (child > 0) {
        // A child that reported a failure exits with kCannotStartStatus; reaping it here leaves no
        // zombie.
        while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {}
    }
    errno = error;
    return -1;
}

std::string FindProgram(const std::string& name, const std::string& searchPath)
{
    if (name.empty()) return std::string();
    if (name.find('/') != std::string::npos) return access(name.c_str(), X_OK) == 0 ? name : std::string();
    size_t start = 0;
    // The <= lets a trailing empty entry be reached; empty entries, like relative ones, are
    // skipped.
    while (start <= searchPath.size()) {
        size_t end = searchPath.find(':', start);
        if (end == std::string::npos) end = searchPath.size();
        const std::string folder = searchPath.substr(start, end - start);
        // A relative folder would depend on the current folder.
        if (!folder.empty() && folder[0] == '/') {
            const std::string candidate = folder + "/" + name;
            struct stat info {};
            // Requiring a regular file keeps a directory of that name from matching.
            if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(candidate.c_str(), X_OK) == 0) {
                return candidate;
            }
        }
        start = end + 1;
    }
    return std::string();
}

std::string ProgramSearchPath()
{
    const char* own = std::getenv("PATH");
    // Root gets the fixed system folders whatever PATH says, and so does a process with no PATH.
    return geteuid() == 0 || own == nullptr ? kSystemSearchPath : own;
}

}  // namespace BaseCore
