// Acts on the modal dialog a test is about to run with exec(): a timer polls
// the event loop that exec() runs until the dialog is the active modal
// widget, then hands it to the action once. An action still waiting when its
// case has ended is dropped: it would act on a later case's dialog with the
// ended case's variables.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPushButton>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <utility>

class CModalDialogAction : public QObject {
public:
    CModalDialogAction(std::function<void(QDialog*)> action, int patienceMs)
        : QObject(qApp),
          m_action(std::move(action)),
          m_patienceMs(patienceMs),
          m_case(::testing::UnitTest::GetInstance()->current_test_info())
    {
        connect(&m_timer, &QTimer::timeout, this, &CModalDialogAction::Poll);
        m_clock.start();
        m_timer.start(10);
    }

private:
    void Poll()
    {
        if (::testing::UnitTest::GetInstance()->current_test_info() != m_case) {
            m_timer.stop();
            // A case that failed has said so already.
            if (m_case && !m_case->result()->Failed())
                ADD_FAILURE() << m_case->name() << " ended before the modal dialog it waited for";
            deleteLater();
            return;
        }
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog != nullptr && dialog->isVisible()) {
            m_timer.stop();
            m_action(dialog);
        } else if (m_clock.elapsed() > m_patienceMs) {
            m_timer.stop();
            ADD_FAILURE() << "no modal dialog appeared within " << m_patienceMs << " ms";
        } else {
            return;
        }
        deleteLater();
    }

    std::function<void(QDialog*)> m_action;
    int m_patienceMs;
    QTimer m_timer;
    QElapsedTimer m_clock;
    const ::testing::TestInfo* m_case;
};

// The action runs on the user-interface thread, inside the dialog's exec().
// Owned by the application, so an action whose deletion is never reached by
// an event loop still goes with it.
inline void OnModalDialog(std::function<void(QDialog*)> action, int patienceMs = 5000)
{
    new CModalDialogAction(std::move(action), patienceMs);
}

// The texts of a shown dialog's buttons that carry one, from left to right.
inline QStringList ButtonsInOrder(QDialog* dialog)
{
    QList<QPushButton*> buttons;
    for (QPushButton* button : dialog->findChildren<QPushButton*>())
        if (button->isVisible() && !button->text().isEmpty()) buttons << button;
    std::sort(buttons.begin(), buttons.end(), [dialog](QPushButton* a, QPushButton* b) {
        return a->mapTo(dialog, QPoint()).x() < b->mapTo(dialog, QPoint()).x();
    });
    QStringList texts;
    for (QPushButton* button : buttons) texts << button->text();
    return texts;
}
