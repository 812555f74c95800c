#include "CEndingSignals.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>

#include <cerrno>

#include "Core/EndingSignalTaker.h"

namespace {

// A window held in a call that never returns (a look at a mount whose
// daemon stopped) never reads a signal: the program is ended without it,
// with the status a signal gives, once the signal waited this long.
constexpr int kTakenWithinMs = 5000;

// Read and write ends, made once and kept for the program's life: the
// interface thread's, and the one it tells the taking thread on that it
// took a signal.
int g_pipe[2] = {-1, -1};
int g_taken[2] = {-1, -1};
QPointer<CEndingSignals> g_current;

// On the taking thread: the window is told (queued, on its event loop), and
// a signal it does not take in time ends the program, its calls left as
// they are.
void TellWindow(int signal)
{
    const unsigned char number = static_cast<unsigned char>(signal);
    // A full pipe already holds a signal the loop has yet to read.
    if (write(g_pipe[1], &number, 1) < 0) {}
    pollfd taken{g_taken[0], POLLIN, 0};
    int ready = 0;
    while ((ready = poll(&taken, 1, kTakenWithinMs)) < 0 && errno == EINTR) {}
    if (ready <= 0) _exit(CEndingSignals::kExitBase + signal);
    unsigned char took = 0;
    if (read(g_taken[0], &took, 1) < 0) {}
}

// A pipe whose writer never waits (the taking thread, the interface thread)
// and whose reader does.
bool MakeTakenPipe(int (&ends)[2]) { return pipe2(ends, O_CLOEXEC) == 0 && fcntl(ends[1], F_SETFL, O_NONBLOCK) == 0; }

bool MakePipes()
{
    if (g_pipe[0] >= 0) return true;
    return MakeTakenPipe(g_taken) && pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) == 0;
}

}  // namespace

CEndingSignals* CEndingSignals::Install(QCoreApplication& application)
{
    if (g_current) return g_current;
    if (!MakePipes()) return nullptr;
    BaseCore::TakeEndingSignals();
    g_current = new CEndingSignals(application);
    BaseCore::ListenToEndingSignals(&TellWindow);
    return g_current;
}

CEndingSignals* CEndingSignals::Current() { return g_current; }

CEndingSignals::CEndingSignals(QCoreApplication& application) : QObject(&application)
{
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &CEndingSignals::slotReadable);
}

CEndingSignals::~CEndingSignals() { BaseCore::ListenToEndingSignals(nullptr); }

void CEndingSignals::slotReadable()
{
    unsigned char number = 0;
    while (read(g_pipe[0], &number, 1) == 1) {
        if (write(g_taken[1], &number, 1) < 0) {}
        emit signalEnding(number);
    }
}
