#include "CEndingSignals.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>

#include <cerrno>
#include <thread>

#include "Core/EndingSignals.h"

namespace {

// A window held in a call that never returns (a read of a disk that hangs)
// never reads a signal: the program is ended without it, with the status a
// signal gives, once the signal waited this long.
constexpr int kTakenWithinMs = 5000;

// Read and write ends; made once and kept for the program's life, as a
// handler may run at any moment: the interface thread's, the watcher's and
// the one the interface thread tells the watcher on that it took a signal.
int g_pipe[2] = {-1, -1};
int g_watch[2] = {-1, -1};
int g_taken[2] = {-1, -1};
QPointer<CEndingSignals> g_current;

void TellEventLoop(int signal)
{
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    // A full pipe already holds a signal the loop has yet to read.
    if (write(g_pipe[1], &number, 1) < 0) {}
    if (write(g_watch[1], &number, 1) < 0) {}
    errno = saved;
}

// Each signal told is waited for to be taken by the interface thread; one
// not taken in time ends the program at once, its calls left as they are.
void WatchTaking()
{
    for (;;) {
        unsigned char number = 0;
        if (read(g_watch[0], &number, 1) != 1) {
            if (errno == EINTR) continue;
            return;
        }
        pollfd taken{g_taken[0], POLLIN, 0};
        int ready = 0;
        while ((ready = poll(&taken, 1, kTakenWithinMs)) < 0 && errno == EINTR) {}
        if (ready <= 0) _exit(CEndingSignals::kExitBase + number);
        unsigned char took = 0;
        if (read(g_taken[0], &took, 1) < 0) {}
    }
}

// A pipe whose writer never waits (a handler, the interface thread) and
// whose reader does.
bool MakeWatchPipe(int (&ends)[2]) { return pipe2(ends, O_CLOEXEC) == 0 && fcntl(ends[1], F_SETFL, O_NONBLOCK) == 0; }

bool MakePipes()
{
    if (g_pipe[0] >= 0) return true;
    return MakeWatchPipe(g_watch) && MakeWatchPipe(g_taken) && pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) == 0;
}

}  // namespace

CEndingSignals* CEndingSignals::Install(QCoreApplication& application)
{
    if (g_current) return g_current;
    if (!MakePipes()) return nullptr;
    g_current = new CEndingSignals(application);
    std::thread(&WatchTaking).detach();
    for (const int signal : BaseCore::kEndingSignals) {
        struct sigaction present {};
        if (sigaction(signal, nullptr, &present) != 0 || present.sa_handler == SIG_IGN) continue;
        struct sigaction telling {};
        telling.sa_handler = &TellEventLoop;
        sigemptyset(&telling.sa_mask);
        telling.sa_flags = SA_RESTART;
        sigaction(signal, &telling, nullptr);
    }
    return g_current;
}

CEndingSignals* CEndingSignals::Current() { return g_current; }

CEndingSignals::CEndingSignals(QCoreApplication& application) : QObject(&application)
{
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &CEndingSignals::slotReadable);
}

void CEndingSignals::slotReadable()
{
    unsigned char number = 0;
    while (read(g_pipe[0], &number, 1) == 1) {
        if (write(g_taken[1], &number, 1) < 0) {}
        emit signalEnding(number);
    }
}
