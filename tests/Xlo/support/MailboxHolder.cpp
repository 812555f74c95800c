// Stands in for a program that holds a mailbox when a signal comes:
//   XloMailboxHolder <what the program does with the signal> <signal number>
// where the first argument is one of
//   default     leaves the signal its default
//   before      a handler of its own, set before the mailbox is made, that
//               lets the program leave normally
//   after       the same handler, set after the mailbox is made
//   passes-on   a handler set before that gives the signal its default
//               again and raises it
//   one-shot    a one-shot handler (SA_RESETHAND) set before, which lets the
//               program go on
//   ignored     the signal ignored before the mailbox is made, as nohup
//               leaves SIGHUP; SIGUSR1 then lets the program leave normally
// Writes the mailbox's path and a new line to its output once it is made,
// and one "h" each time a handler of its own runs. A fresh process, so the
// mailbox's handlers come after what the program set before it.
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>

#include "CFFMServer.h"

namespace {

std::atomic<bool> g_leave{false};

void Tell(const char* text) { (void)!write(STDOUT_FILENO, text, std::strlen(text)); }

void LeaveNormally(int)
{
    Tell("h");
    g_leave = true;
}

void PassOn(int signal)
{
    Tell("h");
    struct sigaction byDefault = {};
    byDefault.sa_handler = SIG_DFL;
    sigaction(signal, &byDefault, nullptr);
    raise(signal);
}

void GoOn(int) { Tell("h"); }

void Handle(int signal, void (*handler)(int), int flags)
{
    struct sigaction action = {};
    action.sa_handler = handler;
    action.sa_flags = flags;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) return 2;
    const std::string what = argv[1];
    const int signal = std::atoi(argv[2]);
    // Signals whose default dumps core leave no core file behind.
    prctl(PR_SET_DUMPABLE, 0);
    // Held back until the program waits, so none comes before the path.
    // SIGUSR1 too, so that both come in the same wait.
    sigset_t held;
    sigemptyset(&held);
    sigaddset(&held, signal);
    if (what == "ignored") sigaddset(&held, SIGUSR1);
    sigset_t waiting;
    sigprocmask(SIG_BLOCK, &held, &waiting);
    sigdelset(&waiting, signal);
    sigdelset(&waiting, SIGUSR1);

    if (what == "before") Handle(signal, LeaveNormally, 0);
    if (what == "passes-on") Handle(signal, PassOn, 0);
    if (what == "one-shot") Handle(signal, GoOn, SA_RESETHAND);
    if (what == "ignored") {
        Handle(signal, SIG_IGN, 0);
        Handle(SIGUSR1, LeaveNormally, 0);
    }
    {
        xlo::CFFMServer server;
        char path[xlo::CFFMServer::kPathBufferBytes] = {};
        if (!server.Create("", path, 0)) return 1;
        if (what == "after") Handle(signal, LeaveNormally, 0);
        Tell(path);
        Tell("\n");
        while (!g_leave) sigsuspend(&waiting);
    }
    return 0;
}
