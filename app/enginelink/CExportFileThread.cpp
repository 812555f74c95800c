#include "CExportFileThread.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

#include "CEngineRecovery.h"
#include "Common/CDRDeviceCall.h"
#include "ProductAdapter/CDRRecoveryDestination.h"
#include "ProductAdapter/DRBlockCopy.h"
#include "ProductAdapter/DRRecoveryNames.h"
#include "ProductAdapter/DRSignatureCheck.h"
#include "ProductAdapter/DRZeroedCopy.h"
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
    case eFailure::kReadFailed: return QStringLiteral("读取文件数据失败");
    case eFailure::kWriteFailed: return QStringLiteral("写入失败");
    case eFailure::kDestinationFull: return QStringLiteral("写入失败（目标磁盘已满）");
    case eFailure::kDamaged: return QStringLiteral("文件已写入，但部分数据无法读取");
    case eFailure::kStopped: return QStringLiteral("恢复已停止");
    case eFailure::kUnreadable: return OutcomeReason(eOutcome::Unreadable);
    case eFailure::kSourceChanged: return OutcomeReason(eOutcome::SourceChanged);
    case eFailure::kSourceLost: return OutcomeReason(eOutcome::SourceLost);
    case eFailure::kDataZeroed: return OutcomeReason(eOutcome::DataZeroed);
    default: return QString();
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
    if (rights.Held()) unlinkat(m_folder->Get(), m_part.c_str(), 0);
}

void CExportFileThread::Publish(int percent)
{
    m_percent = percent;
    emit signalPercentPublished(percent);
}

CExportFileThread::eFailure CExportFileThread::Copy(int fd, void* stream)
{
    IDataRecoveryScanDriver* driver = GetScanDrive();
    const unsigned long long size = m_record.size;
    const unsigned long long damageBefore = driver->GetReadDamage(m_record, stream);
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
    std::vector<unsigned char> buffer;
    NORV::tagCopiedBytes copied(NORV::SignatureHeadBytes());
    switch (NORV::CopyBlocks(fd, size, kBlockBytes, steps, buffer, copied)) {
    case NORV::eBlockCopy::kDone: break;
    case NORV::eBlockCopy::kReadFailed:
        return copied.count == 0                                      ? eFailure::kUnreadable
               : NORV::HoldsNothing(copied, size, LeafName(m_record)) ? eFailure::kDataZeroed
                                                                      : eFailure::kReadFailed;
    case NORV::eBlockCopy::kWriteFailed: return eFailure::kWriteFailed;
    case NORV::eBlockCopy::kDestinationFull: return eFailure::kDestinationFull;
    case NORV::eBlockCopy::kStopped: return eFailure::kStopped;
    }
    if (NORV::HoldsNothing(copied, size, LeafName(m_record))) return eFailure::kDataZeroed;
    if (!driver->CopyMatchesScan(m_record, copied.head.data(), static_cast<unsigned int>(copied.head.size())))
        return eFailure::kSourceChanged;
    return driver->GetReadDamage(m_record, stream) != damageBefore ? eFailure::kDamaged : eFailure::kNone;
}

CExportFileThread::eFailure CExportFileThread::CheckedCopy(int fd)
{
    IDataRecoveryScanDriver* driver = GetScanDrive();
    void* stream = driver->GetStream(m_record);
    // A record of 0 bytes has nothing to read: its empty file recovers it.
    const eFailure failure = stream ? Copy(fd, stream) : m_record.size == 0 ? eFailure::kNone : eFailure::kNoStream;
    if (stream) driver->FreeStream(stream);
    // What was read after the disk went stands in for data it no longer gave.
    const bool read = failure != eFailure::kStopped && failure != eFailure::kWriteFailed &&
                      failure != eFailure::kDestinationFull && failure != eFailure::kNoStream;
    return read && driver->IsSourceGone(m_record) ? eFailure::kSourceLost : failure;
}

void CExportFileThread::run()
{
    // A disk that went, or what the scan found no longer there: nothing is made.
    IDataRecoveryScanDriver* driver = GetScanDrive();
    const bool sourceGone = driver->IsSourceGone(m_record);
    const bool sourceChanged = !sourceGone && m_folder->Valid() && driver->IsSourceChanged(m_record);
    eFailure failure = sourceGone      ? eFailure::kSourceLost
                       : sourceChanged ? eFailure::kSourceChanged
                                       : eFailure::kNoFile;
    const NORV::CDRUniqueFd fd =
        m_folder->Valid() && !sourceGone && !sourceChanged ? CreateTarget() : NORV::CDRUniqueFd();
    if (fd.Valid()) {
        failure = CheckedCopy(fd.Get());
        // Only a whole or a damaged copy takes the file's name: a file left
        // empty for want of data, or of zeros, would pass for it.
        const bool kept =
            failure == eFailure::kNone || failure == eFailure::kDamaged || failure == eFailure::kReadFailed;
        if (!kept) {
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
    m_success = failure == eFailure::kNone;
    m_stopOrFinished = true;
}
