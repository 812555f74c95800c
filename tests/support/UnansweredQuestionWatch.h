// Ends a case that waits in a question nobody answers: a modal dialog still
// open after the bound fails the running case, saying what it asked, and is
// closed, so the case ends by its own failure instead of by CTest's limit.
// The widget tests' main keeps one for every case.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QTimer>

class CUnansweredQuestionWatch : public QObject {
public:
    explicit CUnansweredQuestionWatch(int boundMs) : m_boundMs(boundMs)
    {
        connect(&m_timer, &QTimer::timeout, this, &CUnansweredQuestionWatch::Poll);
        m_timer.start(kPollMs);
    }

private:
    static constexpr int kPollMs = 100;

    void Poll()
    {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) {
            m_open = nullptr;
            return;
        }
        if (dialog != m_open) {
            m_open = dialog;
            m_clock.start();
            return;
        }
        if (m_clock.elapsed() < m_boundMs) return;
        QString texts;
        for (QLabel* label : dialog->findChildren<QLabel*>()) texts += label->text() + " ";
        const ::testing::TestInfo* running = ::testing::UnitTest::GetInstance()->current_test_info();
        ADD_FAILURE() << (running ? running->name() : "no case") << ": a question stayed unanswered for " << m_boundMs
                      << " ms: " << texts.toStdString();
        m_open = nullptr;
        dialog->done(QDialog::Rejected);
    }

    int m_boundMs;
    QTimer m_timer;
    QElapsedTimer m_clock;
    QPointer<QDialog> m_open;
};
