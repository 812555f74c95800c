#include "CReadDataThread.h"

#include <chrono>
#include <optional>
#include <system_error>

#include "Common/CDRDeviceCall.h"
#include "PreviewDecode.h"
#include "ProductAdapter/DRAdapterRecords.h"
#include "ProductAdapter/DRFacadeCalls.h"
#include "ProductAdapter/DRPreviewText.h"

namespace {

// The engine's callback answers.
constexpr int kCallbackGoOn = 1;
constexpr int kCallbackStop = 2;
// How often a stop looks whether the read has ended or hangs on the disk.
constexpr std::chrono::milliseconds kOffDiskLook{1};
// A call on a disk that answers takes a few milliseconds: one that took
// this long is not waited for by the window. A read that answers is joined,
// so none runs on once its owner is gone.
constexpr std::chrono::milliseconds kStuckCall{200};

// Cuts text to its first chars characters, never between the two halves of
// a surrogate pair.
void KeepPrefix(QString& text, int chars)
{
    if (chars <= 0 || text.size() <= chars) return;
    if (text.at(chars - 1).isHighSurrogate()) --chars;
    text.truncate(chars);
}

}  // namespace

CReadDataThread::CReadDataThread(QObject* parent, int row, unsigned long long fileSize, tagCALLFUNCTIONPARA para,
                                 tagTreeListInfo views, int textChars)
    : QObject(parent),
      m_row(row),
      m_fileSize(fileSize),
      m_para(std::make_unique<const tagCALLFUNCTIONPARA>(para)),
      m_views(std::make_unique<const tagTreeListInfo>(views)),
      m_textChars(textChars)
{
}

CReadDataThread::~CReadDataThread() { StopAndWait(); }

void CReadDataThread::Start()
{
    if (m_thread.joinable() || Ended()) return;
    try {
        m_thread = std::thread([this] { Run(); });
        m_handle = m_thread.native_handle();
    } catch (const std::system_error&) {
        // Without a thread the read ends at once, failed.
        m_result = kReadFailed;
        m_ended.store(true, std::memory_order_release);
        emit signalReadEnded();
    }
}

void CReadDataThread::Wait()
{
    if (m_thread.joinable()) m_thread.join();
}

void CReadDataThread::StopAndWait()
{
    RequestStop();
    Wait();
}

bool CReadDataThread::StopAndWaitOffDisk()
{
    RequestStop();
    // Until it ends, or a call of its own on the disk hangs: only work on
    // the engine's records in memory comes before its first call.
    while (IsRunning()) {
        const auto waiting = NORV::CDRDeviceCall::LongestWaiting(m_handle);
        if (waiting && waiting->waited >= kStuckCall) return false;
        std::this_thread::sleep_for(kOffDiskLook);
    }
    Wait();
    return true;
}

bool CReadDataThread::WaitsOnSilentDisk() const
{
    if (!IsRunning()) return false;
    using NORV::CDRDeviceCall;
    const std::optional<CDRDeviceCall::tagWaiting> waiting = CDRDeviceCall::LongestWaiting(m_handle);
    return waiting && waiting->waited >= CDRDeviceCall::NoAnswerBound();
}

int CReadDataThread::GetFileDataCallback(void* thread)
{
    const auto* reader = static_cast<const CReadDataThread*>(thread);
    return reader && reader->IsStopRequested() ? kCallbackStop : kCallbackGoOn;
}

void CReadDataThread::Run()
{
    ReadAndDecode();
    m_ended.store(true, std::memory_order_release);
    emit signalReadEnded();
}

void CReadDataThread::ReadAndDecode()
{
    m_result = kReadStopped;
    if (IsStopRequested()) return;
    if (m_fileSize > kMaxReadBytes) {
        m_result = kReadTooLarge;
        return;
    }
    unsigned char* bytes = nullptr;
    int kind = 0;
    int length = 0;
    const int answer = NORV::PrePareForPreview(m_row, *m_para, *m_views, bytes, kind, length,
                                               reinterpret_cast<void*>(&GetFileDataCallback), this);
    if (IsStopRequested())
        m_result = kReadStopped;
    else if (length > 0 && static_cast<unsigned long long>(length) > kMaxReadBytes)
        m_result = kReadTooLarge;
    else if (answer == NORV::kPreviewSourceChanged)
        m_result = kReadSourceChanged;
    else if (answer == NORV::kPreviewDataZeroed)
        m_result = kReadDataZeroed;
    else if (answer == NORV::kPreviewSourceGone)
        m_result = kReadSourceGone;
    else if (answer == NORV::kPreviewSourceSilent)
        m_result = kReadSourceSilent;
    else if (answer == -1 || length < 0)
        m_result = kReadFailed;
    else
        m_result = DecodePreviewData(bytes, length, kind, m_text, m_image);
    NORV::FreeMemoryForExternal(bytes);
    if (m_text) KeepPrefix(*m_text, m_textChars);
}
