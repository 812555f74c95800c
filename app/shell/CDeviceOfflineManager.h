// The question asked when the drive being scanned or exported from has gone
// away: retry (2), cancel (0) or the prompt closed (1). Asked on the
// user-interface thread for an engine thread that waits for the answer.
#pragma once

#include <QPointer>
#include <QWidget>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class CMessageDialog;

// A question shown on the window's thread without waiting for its answer
// (CDeviceOfflineManager::ShowQuestion).
struct tagShownQuestion {
    std::function<void(unsigned)> answered;
    bool withdrawn = false;
    QPointer<CMessageDialog> box;  // while it is open
};
using ShownQuestion = std::shared_ptr<tagShownQuestion>;

class CDeviceOfflineManager : public QWidget {
    Q_OBJECT
public:
    enum Answer : unsigned { AnswerCancel = 0, AnswerClosed = 1, AnswerRetry = 2 };

    explicit CDeviceOfflineManager(QWidget* parent);
    // Answers cancel to every request still waiting.
    ~CDeviceOfflineManager() override;

    // What the pages' disconnected-drive callbacks call, from any thread.
    // Kind 0 is the scan (Cancel ends it), 1 and 2 exports. A message, when
    // given, says what the box says instead of the kind's own text.
    unsigned AskDeviceOffline(int kind, const QString& message = QString());
    // Answers cancel to a request already waiting and to every later one
    // until ResumeDeviceOffline(). A page calls it before it waits on the
    // interface thread for an engine task, so the two waits never meet.
    void WithdrawDeviceOffline();
    void ResumeDeviceOffline();

    // The no-answer question of a run the page follows, asked on this
    // thread: the box is modal as any question, held back while another
    // question is open, and goes the moment it is withdrawn. Shows the box
    // with message and returns at once; answered is called once, on this
    // thread, with the user's answer, never once the question was withdrawn.
    // Null while the page's questions are withdrawn.
    ShownQuestion ShowQuestion(const QString& message, std::function<void(unsigned)> answered);
    // Closes a question not answered yet, or one still held back.
    static void WithdrawQuestion(const ShownQuestion& question);

signals:
    // Connected to the slot with a blocking queued connection: emitted from an
    // engine thread, it returns once the user has answered.
    void signalDeviceOffline(int& answer, int kind);

public slots:
    void slotDeviceOffline(int& answer, int kind);

private slots:
    // Asks the oldest request not yet asked; one call is queued per request.
    void slotAnswerWaiting();

private:
    struct tagOfflineRequest {
        int kind = 0;
        QString message;
        bool asked = false;
        bool answered = false;
        unsigned answer = AnswerCancel;
    };

    // Shared with the waiting threads, which may wake after this widget is gone.
    struct tagOfflineQueue {
        std::mutex mutex;
        std::condition_variable answered;
        std::vector<std::shared_ptr<tagOfflineRequest>> waiting;
        bool withdrawn = false;
    };

    // Runs the box with the message, or the kind's own text without one.
    void Ask(int& answer, int kind, const QString& message);
    // Null when the request of the queued call was withdrawn meanwhile.
    std::shared_ptr<tagOfflineRequest> TakeWaitingRequest();
    bool Withdrawn();
    // Opens the shown question's box unless another question is open, then
    // looks again later.
    void OpenQuestion(const ShownQuestion& question, const QString& message);

    std::shared_ptr<tagOfflineQueue> m_queue = std::make_shared<tagOfflineQueue>();
};
