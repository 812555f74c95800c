// One recovery task of the engine as the progress page follows it: started
// over a selection into a folder, it hands the page the outcome rows the task
// has recorded since the last look. The task writes into this object's record
// until it has ended: the page ends it through its CEngineTask first.
#pragma once

#include <QString>

#include <memory>
#include <vector>

#include "ExportSelection.h"

struct tagRecoverEntry;
struct tagRecoverProgessInfo;

// How one file of a recovery ended (the engine's outcome codes).
enum class eOutcome {
    Success,
    Failed,
    Damaged,
    DestinationFull,
    DestinationLost,  // its folder was removed during the recovery
    SourceChanged,    // the source no longer holds what the scan found
    Unreadable,       // none of its data could be read: no copy kept
    OnScannedDrive,   // the destination turned out to lie on the scanned drive
};

struct EngineOutcomeRow {
    QString name;
    eOutcome outcome = eOutcome::Failed;
};

class CEngineRecovery {
public:
    CEngineRecovery();
    // Frees the outcome blocks the task handed over.
    ~CEngineRecovery();
    CEngineRecovery(const CEngineRecovery&) = delete;
    CEngineRecovery& operator=(const CEngineRecovery&) = delete;

    // Starts recovering the selection's fileCount files into folder.
    void Start(const QByteArray& folder, unsigned int fileCount, const tagExportSelection& selection);
    // The rows recorded since the last call, in the task's order.
    std::vector<EngineOutcomeRow> TakeOutcomes();
    // The file being recovered now.
    QString CurrentName() const;
    // Every file has its outcome; a task that failed reads as ended too, so
    // only this tells a whole run apart.
    bool AllRecorded() const;

private:
    std::unique_ptr<tagRecoverProgessInfo> m_progress;
    std::vector<tagRecoverEntry*> m_slots;
    uint32_t m_taken = 0;
};
