// A recording result list that holds the engine's walk at its first row
// until the test lets it go on, so the test can ask the walk's task to stop
// while the walk is known to run.
#pragma once

#include <atomic>

#include "ProductAdapter/DRTreeListRecords.h"
#include "RecordingListCtrl.h"
#include "TarskBased/TarskTime.h"

class CHoldingListCtrl : public CRecordingListCtrl {
public:
    int InsertItem(const tagLISTITEM* item) override
    {
        const int row = CRecordingListCtrl::InsertItem(item);
        if (row != 0) return row;
        firstRow = true;
        for (int i = 0; i < 10000 && !resume; ++i) TarskBased_Sleep(1);
        return row;
    }
    using CRecordingListCtrl::InsertItem;

    // Waits (ten seconds at most) for the first row.
    void WaitForFirstRow() const
    {
        for (int i = 0; i < 10000 && !firstRow; ++i) TarskBased_Sleep(1);
    }

    std::atomic<bool> firstRow{false};
    std::atomic<bool> resume{false};
};
