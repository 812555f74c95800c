#include "CEndingSignals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>

#include <cerrno>

#include "Core/EndingSignals.h"

namespace {

// Read and write ends; made once and kept for the program's life, as a
// handler may run at any moment.
int g_pipe[2] = {-1, -1};
QPointer<CEndingSignals> g_current;

void TellEventLoop(int signal)
{
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    // A full pipe already holds a signal the loop has yet to read.
    if (write(g_pipe[1], &number, 1) < 0) {}
    errno = saved;
}

}  // namespace

CEndingSignals* CEndingSignals::Install(QCoreApplication& application)
{
    if (g_current) return g_current;
    if (g_pipe[0] < 0 && pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return nullptr;
    g_current = new CEndingSignals(application);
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
    while (read(g_pipe[0], &number, 1) == 1) emit signalEnding(number);
}
