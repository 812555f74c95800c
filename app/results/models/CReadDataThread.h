// Reads the content of one found file of a list through the engine on a
// worker thread and decodes it into a picture or a text, for the preview and
// for the thumbnails of the icon view.
#pragma once

#include <pthread.h>

#include <QImage>
#include <QObject>
#include <QString>

#include <atomic>
#include <memory>
#include <thread>

struct tagCALLFUNCTIONPARA;
struct tagTreeListInfo;

class CReadDataThread : public QObject {
    Q_OBJECT
public:
    // Results, readable once signalReadEnded() has been delivered.
    enum eReadResult : int {
        kReadStopped = -1,
        kReadText = 0,
        kReadPicture = 1,
        kReadTooLarge = 2,
        kReadFailed = 3,
        kReadUnsupported = 4,
        kReadNothing = 5,
        kReadSourceChanged = 6,  // the source changed since the scan
        kReadDataZeroed = 7,     // its data reads as nothing but zeros
        kReadSourceGone = 8,     // the disk it lies on went
        kReadSourceSilent = 9,   // the disk it lies on stopped answering
    };
    // Files above 30 MiB are never read.
    static constexpr unsigned long long kMaxReadBytes = 31457280;

    // textChars: at most this many characters of a text are handed over
    // (0: the whole text).
    CReadDataThread(QObject* parent, int row, unsigned long long fileSize, tagCALLFUNCTIONPARA para,
                    tagTreeListInfo views, int textChars = 0);
    // Asks the read to stop and joins its thread: only a reader whose owner
    // could not wait for signalReadEnded() is still running here.
    ~CReadDataThread() override;

    // Starts the read once.
    void Start();
    // Joins the read's thread, if it was started.
    void Wait();
    // Asks the read to stop and joins its thread.
    void StopAndWait();
    // Asks the read to stop and joins its thread, unless the thread hangs in
    // a call on the disk, which may never answer: by then the read has taken
    // its row's record and needs nothing more of the list. False when the
    // read was left running; it still sends signalReadEnded() as it ends.
    bool StopAndWaitOffDisk();
    bool IsRunning() const { return m_thread.joinable() && !Ended(); }
    // While it runs: a read of its own has not answered for the no-answer
    // bound (the disk stopped answering), so its owner tells the user where
    // the read is made rather than waiting on.
    bool WaitsOnSilentDisk() const;

    // The stop callback handed to the engine: 2 stop, 1 go on.
    static int GetFileDataCallback(void* thread);

    void RequestStop() { m_stop.store(true); }
    bool IsStopRequested() const { return m_stop.load(); }
    int GetRow() const { return m_row; }
    // kReadStopped until the read has ended.
    int GetReadResult() const { return Ended() ? m_result : kReadStopped; }
    // Result data: the text of result 0, the picture of result 1 (made a
    // pixmap by the caller on the interface thread); null otherwise.
    const QString* GetText() const { return Ended() ? m_text.get() : nullptr; }
    const QImage* GetImage() const { return Ended() ? m_image.get() : nullptr; }

signals:
    // Sent from the read's thread as it ends; received queued.
    void signalReadEnded();

private:
    void Run();
    void ReadAndDecode();
    // The results reach the interface thread through Qt's event queue, out
    // of a race detector's sight: the end of the read is published here
    // too, and every reader of the results takes it.
    bool Ended() const { return m_ended.load(std::memory_order_acquire); }

    const int m_row;
    const unsigned long long m_fileSize;
    // Held apart, so that a page that includes this header needs no engine record.
    const std::unique_ptr<const tagCALLFUNCTIONPARA> m_para;
    const std::unique_ptr<const tagTreeListInfo> m_views;
    const int m_textChars;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_ended{false};
    int m_result = kReadStopped;
    std::unique_ptr<QString> m_text;
    std::unique_ptr<QImage> m_image;
    // A joined thread rather than a QThread, whose wait() happens inside Qt.
    std::thread m_thread;
    pthread_t m_handle{};  // the thread's, by which its device calls are kept
};
