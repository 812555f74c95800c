// A user's walk through the main window, run from a timer: each step is
// polled until it says it is done, within its patience; a step that runs out
// of patience ends the walk as failed. A modal dialog no step waits for is
// grabbed and closed, as a user dismisses a message, unless it is one the
// interface never opens, which fails the walk. The window is closed when the
// walk ends either way.
#pragma once

#include <QDialog>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <vector>

class QWidget;

struct tagWalkStep {
    QString name;
    // Acts when it can and returns true once the step is over.
    std::function<bool()> done;
    int patienceMs = 30000;
    // The step expects a dialog of its own (it answers it itself).
    bool ownsDialogs = false;
};

class CWalkScript : public QObject {
public:
    // A child of window.
    CWalkScript(QWidget& window, std::vector<tagWalkStep> steps);

    void Start();
    // Ends the walk as failed, from a step that saw what must not be.
    void Fail(const QString& failure) { Finish(failure); }
    bool Passed() const { return m_passed; }
    const QString& Failure() const { return m_failure; }

private:
    void Tick();
    // False when the dialog is one the interface must never show: the walk failed.
    bool DismissStrayDialog();
    void Finish(const QString& failure);
    void CloseDialogsThenWindow();

    QWidget& m_window;
    std::vector<tagWalkStep> m_steps;
    size_t m_current = 0;
    int m_waitedMs = 0;
    int m_strayDialogs = 0;
    bool m_passed = false;
    QString m_failure;
    QTimer m_timer;
};

// Runs action once control is back in the event loop: a click that opens a
// modal dialog must not block the walk's timer.
void Later(std::function<void()> action);

// The texts of a dialog's labels, each followed by " | ".
QString LabelTexts(const QDialog& dialog);
