// Copies one file record into the recovery folder through the facade's read
// stream, in blocks of 1 MiB. The file takes the record's safe leaf name,
// created exclusively ("name(n).ext" when taken, as the recovery task names
// it), written and removed with the invoking user's rights when running as
// root. Nothing is written from a volume that changed since the scan or a
// disk that went; the copy itself is judged by the engine as each copy of a
// recovery is (zeros, damaged, short, unreadable, source gone or changed),
// and one that is not kept is removed, so no partial file keeps the name.
#pragma once

#include <QString>
#include <QThread>

#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "CEngineRecovery.h"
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
    // What the copy came to, as a recovery's row tells it: the engine judges
    // a single copy as it judges each copy of a recovery.
    eOutcome Outcome() const;
    bool IsStopOrFinished() const { return m_stopOrFinished.load(); }
    bool IsSuccess() const { return m_success.load(); }
    int GetPercent() const { return m_percent.load(); }

signals:
    // Each published percentage, from the worker thread.
    void signalPercentPublished(int percent);

protected:
    void run() override;

private:
    // Why no copy was kept: none could be begun or judged, the copy loop
    // ended early, or the engine's judgement (m_outcome) refused it.
    enum class eFailure { kNone, kNoFile, kNoStream, kWriteFailed, kDestinationFull, kStopped, kJudged };

    // Begins the copy under a part name in the folder.
    NORV::CDRUniqueFd CreateTarget();
    // Gives the part a copy kept its file's name; false when it cannot.
    bool NameTarget();
    // Removes the part CreateTarget made.
    void RemoveTarget();
    // Copies through the stream; the copy's failure as the engine judged it.
    eFailure Copy(int fd, void* stream);
    // Refuses a copy with the outcome given.
    eFailure Judged(eOutcome outcome);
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
    std::atomic<eOutcome> m_outcome{eOutcome::Success};  // the judgement, with kJudged or a damaged copy
};
