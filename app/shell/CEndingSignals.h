// Every signal whose default would end the program (BaseCore's
// kEndingSignals: SIGTERM, SIGINT, SIGHUP, SIGQUIT and the others a user can
// send a program she started as root) ends it as its own close does, never
// in the middle of a copy. The signals are blocked in every thread and taken
// by a thread of their own (EndingSignalTaker.h), which writes the number
// into a pipe; the interface thread reads it on its event loop and tells
// whoever must stop first (a recovery under way stops as its stop button
// stops it), then the program leaves its event loop and ends through its
// normal exit path, every destructor run. An interface thread that does not
// take a signal within seconds is held in a call that may never return (a
// disk that hangs): the taking thread then ends the program at once with
// the signal's status.
#pragma once

#include <QObject>

class QCoreApplication;
class QSocketNotifier;

class CEndingSignals : public QObject {
    Q_OBJECT
public:
    // Exit code of a program ended by one of them: 128 + its number, as a
    // shell reports a program the signal ended.
    static constexpr int kExitBase = 128;

    // Makes the watcher once, on the interface thread, owned by the
    // application, and has the taking thread tell it; starts that thread
    // when main() did not. A signal ignored when the program started
    // (nohup, a background job) stays ignored. Null when the pipes cannot
    // be made.
    static CEndingSignals* Install(QCoreApplication& application);
    // The installed watcher; null before Install.
    static CEndingSignals* Current();

    // A signal taken meanwhile ends the program at once.
    ~CEndingSignals() override;

signals:
    // A signal's number, on the interface thread, once per signal taken.
    void signalEnding(int signal);

private:
    explicit CEndingSignals(QCoreApplication& application);
    void slotReadable();

    QSocketNotifier* m_notifier = nullptr;
};
