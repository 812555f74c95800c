// What the room reads from a running engine task, as the pages show it.
#pragma once

#include <QMetaType>
#include <QString>

#include <cstdint>

// The engine tasks the pages follow.
enum class eEngineTask {
    Scan,             // a scan, then the rebuild of its result trees
    Rename,           // the name repair after a deep scan
    PartitionSearch,  // the search for lost partitions
    Listing,          // the latest folder listing or file search
    Recovery,         // copying the chosen files out
};

struct EngineProgress {
    bool running = false;     // the task has not ended
    bool rebuilding = false;  // the scan's work is done; the result trees are being filled
    // The files found so far and their bytes; unknown until the engine
    // reports a first one, so a page keeps what it showed before.
    bool foundKnown = false;
    uint64_t foundFiles = 0;
    uint64_t foundBytes = 0;
    // How far the task is: units done of the total, and those left (the
    // figures the engine shows, never 0 left while it runs).
    uint64_t done = 0;
    uint64_t total = 0;
    uint64_t left = 0;
    // The result trees' rebuild: items filled of those to fill.
    uint64_t rebuilt = 0;
    uint64_t rebuildTotal = 0;
    QString statusText;  // what the task is looking at
};
Q_DECLARE_METATYPE(EngineProgress)
