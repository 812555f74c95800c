// What the rows of a recovery add up to, and the words that say it: the
// mark of a row and the final status. A recovery that did not run to its
// end, or whose files are not all there, never reads as completed; one that
// kept any file, whole or with a note, never reads as failed.
#pragma once

#include <QString>

#include <set>

#include "CEngineRecovery.h"
#include "CExportFileItem.h"

// The mark of a file's row: a file kept with a note is on disk.
eExportMark MarkOf(eOutcome outcome);

struct tagExportTally {
    unsigned recovered = 0;       // files recovered whole
    unsigned kept = 0;            // files kept with a note (damaged, head zeroed, short)
    unsigned notKept = 0;         // files not on disk
    std::set<eOutcome> failures;  // every outcome but success seen

    void Add(eOutcome outcome);
    // A file added before with this mark was written but is gone from the
    // destination now.
    void Lose(eExportMark was);
    // Files on disk, whole or with a note.
    unsigned OnDisk() const { return recovered + kept; }
};

// How the recovery ended besides its rows.
struct tagExportEnd {
    bool allSucceeded = false;  // every file has a row, each a success
    bool stopped = false;       // the user stopped it
    bool folderExists = true;   // the dated folder is still there
    unsigned fileCount = 0;     // files the recovery was to recover
};

// The final status, without markup.
QString FinishedText(const tagExportTally& tally, const tagExportEnd& end);
