// A program with the application's signal set-up, for the cases that end it
// by a signal from outside: "<holder> READY [HELD]" makes the file READY once
// its signals are taken, then runs its event loop, which a signal ends with
// 128 + its number; given HELD, its interface thread is first held in a look
// at that path, as a window held on a mount whose daemon stopped.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>

#include "CEndingSignals.h"
#include "Core/EndingSignalTaker.h"

namespace {

// Exit code of a holder started without the file to make.
constexpr int kUsage = 2;

}  // namespace

int main(int argc, char** argv)
{
    BaseCore::TakeEndingSignals();
    if (argc < 2) return kUsage;
    QCoreApplication application(argc, argv);
    CEndingSignals* ending = CEndingSignals::Install(application);
    if (ending == nullptr) return kUsage;
    QObject::connect(ending, &CEndingSignals::signalEnding, &application,
                     [](int signal) { QCoreApplication::exit(CEndingSignals::kExitBase + signal); });
    const int ready = ::open(argv[1], O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (ready < 0) return kUsage;
    ::close(ready);
    if (argc > 2) {
        struct stat held {};
        ::stat(argv[2], &held);
    }
    return application.exec();
}
