#include "EngineProgressRecord.h"

#include <cstring>

#include "ProductAdapter/DRProgressRecords.h"

EngineProgress ProgressFromRecord(const tagProgessInfo& record, bool running)
{
    EngineProgress progress;
    progress.running = running;
    progress.rebuilding = record.kind == kProgressRebuilding;
    progress.foundKnown = record.firstResult != 0 || record.secondResult != 0;
    progress.foundFiles = record.firstResult;
    progress.foundBytes = record.secondResult;
    progress.done = record.done;
    progress.total = record.totalShown;
    progress.left = record.leftShown;
    // A left count above the total would wrap; it reads as nothing built.
    progress.rebuildTotal = record.rebuildTotal;
    progress.rebuilt = record.rebuildTotal >= record.rebuildLeft ? record.rebuildTotal - record.rebuildLeft : 0;
    // The text ends at its field's end when no NUL comes first.
    progress.statusText =
        QString::fromUtf8(record.statusText, static_cast<int>(strnlen(record.statusText, sizeof(record.statusText))));
    return progress;
}
