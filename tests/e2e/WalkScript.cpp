#include "WalkScript.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "CMessageDialog.h"
#include "Screenshot.h"

namespace {

constexpr int kTickMs = 50;

// Dialogs the interface never opens: the update, about, menu and feedback
// dialogs, the name repair (with its guide) and the record import's file
// chooser.
const char* const kUnreachableDialogs[] = {"CUpdateDialog",   "CAboutDialog",      "CMenuDialog",
                                           "CFeekbackDialog", "CFileRenameDialog", "QFileDialog"};
// The disconnected-drive prompt: the walks' disks never go away.
const char kDriveGoneText[] = "未找到驱动器/连接设备已断开";

// The questions the window asks before it closes, each with the answer of a
// user who means to leave.
struct tagLeaveAnswer {
    const char* title;
    int answer;
};
const tagLeaveAnswer kLeaveAnswers[] = {
    {"退出程序", CMessageDialog::ResultOk},                  // a scan runs, or its record was kept
    {"没找到需要的数据么？", CMessageDialog::ResultCancel},  // "关闭软件"
};

}  // namespace

QString LabelTexts(const QDialog& dialog)
{
    QString texts;
    for (QLabel* label : dialog.findChildren<QLabel*>()) texts += label->text() + " | ";
    return texts;
}

CWalkScript::CWalkScript(QWidget& window, std::vector<tagWalkStep> steps)
    : QObject(&window), m_window(window), m_steps(std::move(steps))
{
    connect(&m_timer, &QTimer::timeout, this, &CWalkScript::Tick);
}

void CWalkScript::Start() { m_timer.start(kTickMs); }

void CWalkScript::Tick()
{
    if (m_current >= m_steps.size()) return;
    const tagWalkStep& step = m_steps[m_current];
    if (!step.ownsDialogs && !DismissStrayDialog()) return;
    if (step.done()) {
        std::fprintf(stderr, "walk: %s done\n", qPrintable(step.name));
        ++m_current;
        m_waitedMs = 0;
        if (m_current == m_steps.size()) Finish(QString());
        return;
    }
    m_waitedMs += kTickMs;
    if (m_waitedMs > step.patienceMs)
        Finish(QString("step \"%1\" did not end in %2 ms").arg(step.name).arg(step.patienceMs));
}

bool CWalkScript::DismissStrayDialog()
{
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dialog || !dialog->isVisible()) return true;
    const QString texts = LabelTexts(*dialog);
    std::fprintf(stderr, "walk: closing a dialog: %s\n", qPrintable(texts));
    GrabScreenshot(dialog, QString("%1-dialog-%2").arg(objectName()).arg(++m_strayDialogs));
    QString unreachable = texts.contains(QString::fromUtf8(kDriveGoneText)) ? "disconnected-drive prompt" : QString();
    for (const char* name : kUnreachableDialogs)
        if (dialog->inherits(name)) unreachable = name;
    if (!unreachable.isEmpty()) {
        Finish("the walk reached the " + unreachable);
        return false;
    }
    dialog->close();
    return true;
}

void CWalkScript::Finish(const QString& failure)
{
    m_timer.stop();
    m_passed = failure.isEmpty();
    m_failure = failure;
    if (!m_passed) {
        std::fprintf(stderr, "walk: %s\n", qPrintable(failure));
        GrabScreenshot(&m_window, objectName() + "-failed");
    }
    CloseDialogsThenWindow();
}

// The dialogs a walk may have left go first, one per turn of the event loop
// (each closes its own nested loop), then the window itself, as the window
// manager closes it; the question the window asks then is answered as by a
// user who leaves. A dialog that comes up after that (a scan that ends
// meanwhile) would keep the program running: it is closed too.
void CWalkScript::CloseDialogsThenWindow()
{
    // Set first: a close that asks runs the question's loop before it returns.
    QTimer::singleShot(kTickMs, this, &CWalkScript::CloseDialogsThenWindow);
    if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
        const QString texts = LabelTexts(*dialog);
        const auto leave =
            std::find_if(std::begin(kLeaveAnswers), std::end(kLeaveAnswers),
                         [&](const tagLeaveAnswer& a) { return texts.contains(QString::fromUtf8(a.title)); });
        if (leave != std::end(kLeaveAnswers))
            dialog->done(leave->answer);
        else
            dialog->close();
    } else {
        m_window.close();
    }
}

void Later(std::function<void()> action) { QTimer::singleShot(0, qApp, std::move(action)); }
