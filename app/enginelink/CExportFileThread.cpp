#include "CExportFileThread.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "CEngineRecovery.h"
#include "Common/CDRDeviceCall.h"
#include "EngineOutcomes.h"
#include "ProductAdapter/CDRRecoveryDestination.h"
#include "ProductAdapter/DRBlockCopy.h"
#include "ProductAdapter/DRCopyJudgement.h"
#include "ProductAdapter/DRRecoveryNames.h"
#include "productadaptermac/IDataRecoveryScanDriver.h"

namespace {

constexpr unsigned long long kBlockBytes = 1024 * 1024;
// The stop request is tested and progress published once per 5 MiB.
constexpr unsigned long long kPublishBytes = 5 * kBlockBytes;
// How often a stop looks whether the copy has ended.
constexpr unsigned long kEndPollMs = 10;

// The record's name without any folder part.
std::string LeafName(const tagSTD_FILEINFO& record)
{
    const std::string name(record.name, strnlen(record.name, sizeof(record.name)));
    return name.substr(name.rfind('/') + 1);
}

}  // namespace

CExportFileThread::CExportFileThread(QObject* parent, NORV::CDRUniqueFd folder,
                                     std::optional<BaseCore::tagFileRights> rights, const tagSTD_FILEINFO* record)
    : QThread(parent),
      m_folder(std::make_unique<NORV::CDRUniqueFd>(std::move(folder))),
      m_rights(std::move(rights)),
      m_record(record ? *record : tagSTD_FILEINFO())
{
    m_fileName = QString::fromStdString(NORV::SafeComponent(LeafName(m_record)));
}

CExportFileThread::~CExportFileThread() { Stop(); }

void CExportFileThread::TakeDestination(std::unique_ptr<NORV::CDRRecoveryDestination> destination)
{
    m_destination = std::move(destination);
}

void CExportFileThread::Stop()
{
    m_stopOrFinished = true;
    const auto asked = std::chrono::steady_clock::now();
    while (!wait(kEndPollMs)) {
        if (!NORV::CDRDeviceCall::NoAnswer(asked)) continue;
        // The copy waits on a disk that does not answer: its call is left
        // behind and its thread goes no further once it returns. What that
        // thread may still use is this object's own, which is never freed.
        NORV::CDRDeviceCall::LeaveUnanswered();
        m_left = true;
        setParent(nullptr);
        return;
    }
}

QString CExportFileThread::GetFailure() const
{
    switch (m_failure.load()) {
    case eFailure::kNoFile: return QStringLiteral("无法在目标文件夹中创建文件");
    case eFailure::kNoStream: return QStringLiteral("文件没有可读取的数据");
    case eFailure::kWriteFailed: return QStringLiteral("写入失败");
    case eFailure::kDestinationFull: return QStringLiteral("写入失败（目标磁盘已满）");
    case eFailure::kStopped: return QStringLiteral("恢复已停止");
    case eFailure::kJudged: return OutcomeReason(m_outcome.load());
    case eFailure::kNone: break;
    }
    // A copy kept but damaged says so.
    return m_outcome.load() == eOutcome::Success ? QString() : OutcomeReason(m_outcome.load());
}

eOutcome CExportFileThread::Outcome() const
{
    switch (m_failure.load()) {
    case eFailure::kNone:
    case eFailure::kJudged: return m_outcome.load();
    case eFailure::kDestinationFull: return eOutcome::DestinationFull;
    default: return eOutcome::Failed;
    }
}

NORV::CDRUniqueFd CExportFileThread::CreateTarget()
{
    const BaseCore::CFileRightsScope rights(m_rights);
    if (!rights.Held()) return NORV::CDRUniqueFd();
    unsigned long next = 1;
    return NORV::CreatePartFile(m_folder->Get(), next, m_part);
}

bool CExportFileThread::NameTarget()
{
    std::string named;
    int error = EPERM;
    {
        const BaseCore::CFileRightsScope rights(m_rights);
        unsigned long next = 1;
        if (rights.Held() && NORV::NameFromPart(m_folder->Get(), m_part, m_fileName.toStdString(), next, named))
            error = 0;
        else if (rights.Held())
            error = errno;
    }
    // errno tells why, as taking the rights back may change it.
    errno = error;
    if (error != 0) return false;
    m_fileName = QString::fromStdString(named);
    return true;
}

void CExportFileThread::RemoveTarget()
{
    const BaseCore::CFileRightsScope rights(m_rights);
    if (rights.Held()) NORV::RemoveEntry(m_folder->Get(), m_part, 0);
}

void CExportFileThread::Publish(int percent)
{
    m_percent = percent;
    emit signalPercentPublished(percent);
}

CExportFileThread::eFailure CExportFileThread::Judged(eOutcome outcome)
{
    m_outcome = outcome;
    return eFailure::kJudged;
}

CExportFileThread::eFailure CExportFileThread::Copy(int fd, void* stream)
{
    IDataRecoveryScanDriver* driver = GetScanDrive();
    const unsigned long long size = m_record.size;
    NORV::tagBlockCopySteps steps;
    steps.read = [driver, stream](unsigned long long offset, unsigned char* buffer, unsigned int length) {
        return driver->ReadFileBuf(stream, buffer, length, offset, offset + length) == static_cast<int>(length);
    };
    steps.goOn = [this, size](unsigned long long offset) {
        if (offset == 0 || offset % kPublishBytes != 0) return true;
        if (m_stopOrFinished) return false;
        Publish(static_cast<int>(offset * 100 / size));
        return true;
    };
    steps.rights = m_rights;
    const NORV::eCopy copy = driver->CopyFile(m_record, stream, fd, steps);
    switch (copy) {
    case NORV::eCopy::kWriteFailed: return eFailure::kWriteFailed;
    case NORV::eCopy::kDestinationFull: return eFailure::kDestinationFull;
    case NORV::eCopy::kStopped: return eFailure::kStopped;
    default: break;
    }
    const eOutcome outcome = EngineOutcome(NORV::CopyOutcome(copy));
    if (!NORV::CopyKept(copy)) return Judged(outcome);
    m_outcome = outcome;
    return eFailure::kNone;
}

void CExportFileThread::run()
{
    // A disk that went, or what the scan found no longer there: nothing is made.
    IDataRecoveryScanDriver* driver = GetScanDrive();
    eFailure failure = eFailure::kNoFile;
    if (driver->IsSourceGone(m_record))
        failure = Judged(eOutcome::SourceLost);
    else if (m_folder->Valid() && driver->IsSourceChanged(m_record))
        failure = Judged(eOutcome::SourceChanged);
    const NORV::CDRUniqueFd fd =
        failure == eFailure::kNoFile && m_folder->Valid() ? CreateTarget() : NORV::CDRUniqueFd();
    if (fd.Valid()) {
        void* stream = driver->GetStream(m_record);
        // A record of 0 bytes has nothing to read: its empty file recovers it.
        failure = stream ? Copy(fd.Get(), stream) : m_record.size == 0 ? eFailure::kNone : eFailure::kNoStream;
        if (stream) driver->FreeStream(stream);
        // Only a copy the engine kept takes the file's name: a file left
        // empty for want of data, or of zeros, would pass for it.
        if (failure != eFailure::kNone) {
            RemoveTarget();
        } else if (!NameTarget()) {
            failure = NORV::DestinationFull(errno) ? eFailure::kDestinationFull : eFailure::kNoFile;
            RemoveTarget();
        }
    }
    // Before the end is told: the page offers only a folder that is there.
    if (m_destination) m_destination->RemoveEmptyFolders();
    m_failure = failure;
    Publish(100);
    m_success = failure == eFailure::kNone && m_outcome.load() == eOutcome::Success;
    m_stopOrFinished = true;
}
