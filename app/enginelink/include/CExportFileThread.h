// Copies one file record into the recovery folder through the facade's read
// stream, in blocks of 1 MiB. The file takes the record's safe leaf name,
// created exclusively ("name(n).ext" when taken, as the recovery task names
// it), written and removed with the invoking user's rights when running as
// root. A failed read or write, or a copy with data the device could not
// deliver, is no success; a copy not written whole, or of which nothing could
// be read, is removed, so no partial file keeps the name. Its source is checked as a recovery checks
// it: nothing is written from a volume that changed since the scan or a disk
// that went, and a copy that no longer holds what the scan found, or read
// while its disk went, is removed.
#pragma once

#include <QString>
#include <QThread>

#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "Core/FileRightsScope.h"
#include "PageRecords.h"

namespace NORV {
class CDRRecoveryDestination;
class CDRUniqueFd;
}  // namespace NORV

class CExportFileThread : public QThread {
    Q_OBJECT
public:
    // The folder descriptor is taken over; the file is made there with the
    // rights its destination makes files with; the record is copied whole.
    CExportFileThread(QObject* parent, NORV::CDRUniqueFd folder, std::optional<BaseCore::tagFileRights> rights,
                      const tagSTD_FILEINFO* record);
    // Asks the copy to stop and waits for it: the worker never outlives its
    // stream, however slowly the device answers. Never called for a worker
    // that was left.
    ~CExportFileThread() override;
    // Asks the copy to stop and waits for it; a copy cut short is removed.
    // A copy waiting on a disk that does not answer is left instead: the
    // worker is nobody's then and must never be freed (its thread is parked
    // for good inside it, see Common/CDRDeviceCall.h).
    void Stop();
    bool IsLeft() const { return m_left; }
    // Takes over the destination the folder was made in, before the start: a
    // copy that leaves no file there leaves none of the folders made for it.
    void TakeDestination(std::unique_ptr<NORV::CDRRecoveryDestination> destination);

    // The name the file is written under, or the name it would have had.
    const QString& GetFileName() const { return m_fileName; }
    // Why the copy failed; empty after a success.
    QString GetFailure() const;
    // Whether the copy failed because the destination took no more.
    bool IsDestinationFull() const { return m_failure.load() == eFailure::kDestinationFull; }
    // Whether the copy failed because the source changed since the scan.
    bool IsSourceChanged() const { return m_failure.load() == eFailure::kSourceChanged; }
    // Whether the copy failed because the source disk was disconnected.
    bool IsSourceLost() const { return m_failure.load() == eFailure::kSourceLost; }
    // Whether the copy held nothing but zeros and was not kept.
    bool IsDataZeroed() const { return m_failure.load() == eFailure::kDataZeroed; }
    bool IsStopOrFinished() const { return m_stopOrFinished.load(); }
    bool IsSuccess() const { return m_success.load(); }
    int GetPercent() const { return m_percent.load(); }

signals:
    // Each published percentage, from the worker thread.
    void signalPercentPublished(int percent);

protected:
    void run() override;

private:
    enum class eFailure {
        kNone,
        kNoFile,
        kNoStream,
        kReadFailed,
        kWriteFailed,
        kDestinationFull,
        kDamaged,
        kStopped,
        kUnreadable,  // not one byte could be read
        kSourceChanged,
        kSourceLost,  // the source disk stopped answering
        kDataZeroed   // the copy held nothing but zeros
    };

    // Begins the copy under a part name in the folder.
    NORV::CDRUniqueFd CreateTarget();
    // Gives the part a copy kept its file's name; false when it cannot.
    bool NameTarget();
    // Removes the part CreateTarget made.
    void RemoveTarget();
    eFailure Copy(int fd, void* stream);
    // The copy's failure once its source was checked.
    eFailure CheckedCopy(int fd);
    void Publish(int percent);

    std::unique_ptr<NORV::CDRUniqueFd> m_folder;
    std::unique_ptr<NORV::CDRRecoveryDestination> m_destination;
    std::optional<BaseCore::tagFileRights> m_rights;  // the file is made with these
    tagSTD_FILEINFO m_record;
    QString m_fileName;
    std::string m_part;  // the part the copy is written under
    std::atomic<bool> m_stopOrFinished{false};
    bool m_left = false;
    std::atomic<bool> m_success{false};
    std::atomic<int> m_percent{0};
    std::atomic<eFailure> m_failure{eFailure::kNone};
};
