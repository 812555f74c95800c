// Acts on the modal dialog a test is about to run with exec(): a timer polls
// the event loop that exec() runs until the dialog is the active modal
// widget, then hands it to the action once. Nothing outlives its case: an
// action still waiting when the case ends fails that case and goes, rather
// than failing whichever later case next runs an event loop. Once its
// patience has run out it closes a dialog that still comes, so that the
// case ends instead of waiting in that dialog's exec() for good.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

class CModalDialogAction : public QObject {
public:
    CModalDialogAction(std::function<void(QDialog*)> action, int patienceMs)
        : QObject(qApp), m_action(std::move(action)), m_patienceMs(patienceMs)
    {
        ListenForCaseEnds();
        Pending().push_back(this);
        connect(&m_timer, &QTimer::timeout, this, &CModalDialogAction::Poll);
        m_clock.start();
        m_timer.start(10);
    }
    ~CModalDialogAction() override
    {
        std::vector<CModalDialogAction*>& pending = Pending();
        pending.erase(std::remove(pending.begin(), pending.end(), this), pending.end());
    }
    CModalDialogAction(const CModalDialogAction&) = delete;
    CModalDialogAction& operator=(const CModalDialogAction&) = delete;

    // At the end of every case: the actions set up in it go, and those that
    // waited in vain without saying so fail it.
    static void EndCase()
    {
        const std::vector<CModalDialogAction*> pending = Pending();
        for (CModalDialogAction* action : pending) {
            if (!action->m_done && !action->m_gaveUp)
                ADD_FAILURE() << "the case ended before the modal dialog it waited for";
            delete action;
        }
    }

private:
    class CCaseEnds : public ::testing::EmptyTestEventListener {
        void OnTestEnd(const ::testing::TestInfo&) override { CModalDialogAction::EndCase(); }
    };

    // Appended after GoogleTest's printer, it hears of a case's end before
    // the printer does, so a failure it adds is the ending case's.
    static void ListenForCaseEnds()
    {
        static const bool listening = [] {
            ::testing::UnitTest::GetInstance()->listeners().Append(new CCaseEnds);
            return true;
        }();
        (void)listening;
    }
    static std::vector<CModalDialogAction*>& Pending()
    {
        static std::vector<CModalDialogAction*> pending;
        return pending;
    }

    void Poll()
    {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog != nullptr && dialog->isVisible()) {
            m_timer.stop();
            m_done = true;
            if (m_gaveUp) {
                dialog->reject();
            } else {
                m_action(dialog);
            }
            deleteLater();
        } else if (!m_gaveUp && m_clock.elapsed() > m_patienceMs) {
            m_gaveUp = true;
            ADD_FAILURE() << "no modal dialog appeared within " << m_patienceMs << " ms";
        }
    }

    std::function<void(QDialog*)> m_action;
    int m_patienceMs;
    QTimer m_timer;
    QElapsedTimer m_clock;
    bool m_done = false;
    bool m_gaveUp = false;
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

// The window system's close of a shown window, as a desktop sends it for a
// title bar's × or Alt+F4: QWindow::close() hands the window a spontaneous
// close event through the window-system interface. QWidget::close() sends
// a plain one, which no desktop does.
inline void CloseFromWindowSystem(QWidget* widget)
{
    QWindow* window = widget->window()->windowHandle();
    ASSERT_NE(window, nullptr) << "the window was never shown";
    window->close();
}
