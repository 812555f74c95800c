// Runs a start once the engine's drive listing under way has ended: a refresh
// hides every drive while it runs, so a scan or search started meanwhile
// would find none. The wait is bounded; the page stays busy during it.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>

class CListingWait : public QObject {
    Q_OBJECT
public:
    explicit CListingWait(QObject* parent);

    // Runs start at once when no listing is under way, else when it has ended
    // or the bound has passed (the engine then answers what it has).
    void Run(std::function<void()> start);
    // Drops a start still waiting.
    void Cancel();
    bool IsWaiting() const { return static_cast<bool>(m_start); }

private slots:
    void slotPoll();

private:
    void Start();

    QTimer m_timer;
    QElapsedTimer m_clock;
    std::function<void()> m_start;
};
