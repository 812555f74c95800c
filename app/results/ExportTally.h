// What the rows of a recovery add up to, and the words that say it: the
// reason of a failed row and the final status. A recovery that did not run
// to its end, or whose files are not all there, never reads as completed.
#pragma once

#include <QString>

#include <set>

#include "CEngineRecovery.h"

struct tagExportTally {
    unsigned recovered = 0;  // files recovered whole
    std::set<eOutcome> failures;

    void Add(eOutcome outcome);
    // A file added before was written but is gone from the destination now.
    void Lose(bool wasRecovered);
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
