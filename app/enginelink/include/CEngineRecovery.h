// One run of the engine's recovery as the progress page holds it: started
// over a selection into a folder, it is followed, held and ended as any run,
// and hands the page the outcome rows the task has recorded since the last
// look. The task writes into this handle's record until it has ended, and the
// handle ends the run before the record goes, so freeing it is always safe.
#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

#include "CEngineTask.h"
#include "ExportSelection.h"

struct tagRecoverEntry;
struct tagRecoverProgessInfo;

// How one file of a recovery ended (the engine's outcome codes).
enum class eOutcome {
    Success,
    Failed,
    Damaged,
    HeadZeroed,   // kept, but its head reads as zeros where its format's tag must stand
    Overwritten,  // kept, but clusters of the deleted file are in use by a live file now
    DestinationFull,
    DestinationLost,  // its folder was removed during the recovery
    SourceChanged,    // the source no longer holds what the scan found
    Unreadable,       // none of its data could be read: no copy kept
    OnScannedDrive,   // the destination turned out to lie on the scanned drive
    SourceLost,       // the source disk was disconnected while it was read
    SourceSilent,     // the source disk stopped answering while it was read
    DataZeroed,       // its data reads as nothing but zeros (discarded or wiped): no copy kept
};

namespace EngineLink {
// Starts recovering the selection's fileCount files into folder; the run.
std::unique_ptr<CEngineRecovery> StartRecovery(const QByteArray& folder, unsigned int fileCount,
                                               const tagExportSelection& selection);
// Starts recovering one file of the selection alone into folder (the
// preview's copy): a run as any recovery, with its one row.
std::unique_ptr<CEngineRecovery> StartRecovery(const QByteArray& folder, const tagExportSelection& selection,
                                               const tagSTD_FILEINFO& file);
}  // namespace EngineLink

// The reason shown on a row not recovered whole.
QString OutcomeReason(eOutcome outcome);
// Whether a file of this outcome is on disk under its name, whole or with a
// note.
bool KeptOnDisk(eOutcome outcome);
// What the final status says when a file of this outcome was seen, after
// "数据恢复未完成：" or "数据恢复失败：" (`someWhole`: while some files
// came back whole); empty when the rows tell it alone.
QString OutcomeHeadline(eOutcome outcome, bool someWhole);
// The outcomes the final status names, in the order it looks for them: the
// first one seen explains every file after it.
std::vector<eOutcome> HeadlineOutcomes();

struct EngineOutcomeRow {
    QString name;
    eOutcome outcome = eOutcome::Failed;
};

class CEngineRecovery final : public CEngineTask {
public:
    // Leaves the run, then frees the outcome blocks the task handed over.
    ~CEngineRecovery() override;
    // The rows recorded since the last call, in the task's order.
    std::vector<EngineOutcomeRow> TakeOutcomes();
    // The file being recovered now.
    QString CurrentName() const;
    // Every file has its outcome; a task that failed reads as ended too, so
    // only this tells a whole run apart.
    bool AllRecorded() const;
    // Once the run has ended: the rows handed out (counted from the first)
    // whose file was written but had gone from the destination at the end,
    // each handed out once.
    std::vector<uint32_t> TakeLostRows();
    // The path of the dated folder the run made ("/" ended), its name in use
    // taking "(1)"...; empty when it made none (yet).
    QString FolderMade() const;

private:
    friend std::unique_ptr<CEngineRecovery> EngineLink::StartRecovery(const QByteArray&, unsigned int,
                                                                      const tagExportSelection&);
    friend std::unique_ptr<CEngineRecovery> EngineLink::StartRecovery(const QByteArray&, const tagExportSelection&,
                                                                      const tagSTD_FILEINFO&);

    explicit CEngineRecovery(unsigned int fileCount);

    std::unique_ptr<tagRecoverProgessInfo> m_progress;
    std::vector<tagRecoverEntry*> m_slots;
    uint32_t m_taken = 0;
    size_t m_lostTaken = 0;
};
