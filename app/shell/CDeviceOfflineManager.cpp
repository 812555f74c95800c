/*
 * Turns a disconnected-drive report from an engine thread into a warning box on the widget's
 * thread and hands the answer back. AskDeviceOffline queues a request, posts slotAnswerWaiting and
 * sleeps on the queue's condition variable. The slot takes the oldest request not yet asked, runs
 * the box and stores the answer under the queue's lock. WithdrawDeviceOffline answers every
 * waiting request with cancel until ResumeDeviceOffline. ShowQuestion opens a box without waiting,
 * and a callback gets its answer unless the question was withdrawn first.
 */
#include "CDeviceOfflineManager.h"

#include <QApplication>
#include <QThread>
#include <QTimer>

#include <algorithm>

#include "CMessageDialog.h"

namespace {

// How often a prompt held back behind an open question looks whether the
// question was answered.
constexpr int kQuestionLookMs = 100;

// Kind 0 gets the scan's text; any other value, not only 1 and 2, gets the export text.
QString OfflineMessage(int kind)
{
    return kind == 0 ? QStringLiteral("未找到驱动器/连接设备已断开，请重新插入外置存储设备后重试，点击取消将终止扫描。")
                     : QStringLiteral("未找到驱动器/连接设备已断开，请重新插入外置存储设备后重试。");
}

// OK becomes retry and closed becomes closed; any other dialog result counts as cancel.
unsigned AnswerOf(int result)
{
    switch (result) {
    case CMessageDialog::ResultOk: return CDeviceOfflineManager::AnswerRetry;
    case CMessageDialog::ResultClosed: return CDeviceOfflineManager::AnswerClosed;
    default: return CDeviceOfflineManager::AnswerCancel;
    }
}

}  // namespace

CDeviceOfflineManager::CDeviceOfflineManager(QWidget* parent) : QWidget(parent)
{
    // The blocking queued connection makes the emitting engine thread wait until the slot has
    // written answer through the reference. Emitting from this widget's own thread would deadlock.
    connect(this, &CDeviceOfflineManager::signalDeviceOffline, this, &CDeviceOfflineManager::slotDeviceOffline,
            Qt::BlockingQueuedConnection);
}

CDeviceOfflineManager::~CDeviceOfflineManager() { WithdrawDeviceOffline(); }

void CDeviceOfflineManager::slotDeviceOffline(int& answer, int kind) { Ask(answer, kind, QString()); }

void CDeviceOfflineManager::Ask(int& answer, int kind, const QString& message)
{
    // A withdrawn page answers cancel without showing a box, so a caller arriving after the
    // withdrawal never waits on the user.
    if (Withdrawn()) {
        answer = AnswerCancel;
        return;
    }
    auto* box =
        new CMessageDialog(this, MESSAGE_TYPE_WARNING, QString(), message.isEmpty() ? OfflineMessage(kind) : message,
                           QStringLiteral("重试"), QStringLiteral("取消"), true);
    answer = static_cast<int>(AnswerOf(box->exec()));
}

unsigned CDeviceOfflineManager::AskDeviceOffline(int kind, const QString& message)
{
    // A blocking wait for this very thread would never end.
    if (QThread::currentThread() == thread()) {
        int answer = AnswerCancel;
        Ask(answer, kind, message);
        return static_cast<unsigned>(answer);
    }
    // This local copy keeps the queue's mutex and condition variable alive for the whole wait,
    // even if the widget is destroyed first.
    const std::shared_ptr<tagOfflineQueue> queue = m_queue;
    auto request = std::make_shared<tagOfflineRequest>();
    request->kind = kind;
    request->message = message;
    std::unique_lock<std::mutex> lock(queue->mutex);
    // Checked under the lock the withdrawal takes, so a request is either refused here or sits in
    // the list the withdrawal answers; none waits forever.
    if (queue->withdrawn) return AnswerCancel;
    queue->waiting.push_back(request);
    // The call carries nothing: the interface thread takes the request from
    // the queue under its lock, so that lock alone orders the hand-over.
    QMetaObject::invokeMethod(this, "slotAnswerWaiting", Qt::QueuedConnection);
    // The predicate guards against spurious wakeups and against notify_all calls meant for other
    // requests.
    queue->answered.wait(lock, [&] { return request->answered; });
    return request->answer;
}

// Marking the request asked makes a later queued call skip it. It stays in the list until
// answered, so a withdrawal can still answer it. With A asked and B waiting, B is returned.
std::shared_ptr<CDeviceOfflineManager::tagOfflineRequest> CDeviceOfflineManager::TakeWaitingRequest()
{
    std::lock_guard<std::mutex> lock(m_queue->mutex);
    for (const std::shared_ptr<tagOfflineRequest>& request : m_queue->waiting) {
        if (request->asked) continue;
        request->asked = true;
        return request;
    }
    return nullptr;
}

void CDeviceOfflineManager::slotAnswerWaiting()
{
    // No question is stacked over an open one, where a click meant for it
    // would answer this one: the prompt waits until it is answered. An exit
    // it confirms withdraws the request meanwhile.
    if (qobject_cast<CMessageDialog*>(QApplication::activeModalWidget())) {
        // Re-posts itself; the request stays unasked, and a withdrawal can still clear it
        // meanwhile.
        QTimer::singleShot(kQuestionLookMs, this, &CDeviceOfflineManager::slotAnswerWaiting);
        return;
    }
    const std::shared_ptr<tagOfflineRequest> request = TakeWaitingRequest();
    if (!request) return;
    int answer = AnswerCancel;
    Ask(answer, request->kind, request->message);
    std::lock_guard<std::mutex> lock(m_queue->mutex);
    // A withdrawal while the box was open has already answered cancel and emptied the list. The
    // user's answer is then dropped, and the waiter keeps its cancel.
    if (!request->answered) {
        request->answered = true;
        request->answer = static_cast<unsigned>(answer);
        auto& waiting = m_queue->waiting;
        waiting.erase(std::remove(waiting.begin(), waiting.end(), request), waiting.end());
    }
    m_queue->answered.notify_all();
}

ShownQuestion CDeviceOfflineManager::ShowQuestion(const QString& message, std::function<void(unsigned)> answered)
{
    // Null while withdrawn, so the caller gets no callback and nothing to withdraw.
    if (Withdrawn()) return nullptr;
    auto question = std::make_shared<tagShownQuestion>();
    question->answered = std::move(answered);
    OpenQuestion(question, message);
    return question;
}

void CDeviceOfflineManager::OpenQuestion(const ShownQuestion& question, const QString& message)
{
    // A question withdrawn while held back is never opened, and the retry chain stops here.
    if (question->withdrawn) return;
    // As with a waiting request: never over an open question.
    if (qobject_cast<CMessageDialog*>(QApplication::activeModalWidget())) {
        // The lambda holds the shared question alive. With this widget as context, a pending retry
        // is dropped if the widget goes first.
        QTimer::singleShot(kQuestionLookMs, this, [this, question, message] { OpenQuestion(question, message); });
        return;
    }
    auto* box = new CMessageDialog(this, MESSAGE_TYPE_WARNING, QString(), message, QStringLiteral("重试"),
                                   QStringLiteral("取消"), true);
    // Shown with show() rather than exec(), so the call returns at once while application modality
    // still blocks the rest of the interface.
    box->setWindowModality(Qt::ApplicationModal);
    // WithdrawQuestion sets withdrawn before closing, so a withdrawn box never calls answered. A
    // user's answer sets withdrawn here, so a later WithdrawQuestion does nothing and answered
    // runs once.
    connect(box, &QDialog::finished, this, [question, box](int result) {
        box->deleteLater();
        question->box = nullptr;
        if (question->withdrawn) return;
        question->withdrawn = true;
        if (question->answered) question->answered(AnswerOf(result));
    });
    question->box = box;
    box->show();
}

void CDeviceOfflineManager::WithdrawQuestion(const ShownQuestion& question)
{
    if (!question || question->withdrawn) return;
    question->withdrawn = true;
    // done() emits finished, whose handler deletes the box and skips the callback because
    // withdrawn is already set.
    if (question->box) question->box->done(CMessageDialog::ResultClosed);
}

void CDeviceOfflineManager::WithdrawDeviceOffline()
{
    std::lock_guard<std::mutex> lock(m_queue->mutex);
    m_queue->withdrawn = true;
    for (const std::shared_ptr<tagOfflineRequest>& request : m_queue->waiting) {
        request->answered = true;
        request->answer = AnswerCancel;
    }
    m_queue->waiting.clear();
    m_queue->answered.notify_all();
}

// Requests answered by the withdrawal stay answered; only later calls reach a box again.
void CDeviceOfflineManager::ResumeDeviceOffline()
{
    std::lock_guard<std::mutex> lock(m_queue->mutex);
    m_queue->withdrawn = false;
}

bool CDeviceOfflineManager::Withdrawn()
{
    // Locked because engine threads and the withdrawal touch the same flag.
    std::lock_guard<std::mutex> lock(m_queue->mutex);
    return m_queue->withdrawn;
}
