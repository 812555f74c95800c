// The disk each scan and partition search reads, kept with its run: whether
// and why the run lost its source (the disk went, stopped answering or
// shrank while it was read) is known when the run's end is read, also after
// the driver let go of the drive, and a loss the handle told once (it tells
// an early end in one record) stays told.
#pragma once

#include <mutex>

#include "Common/CDRRefPtr.h"
#include "Scaner/IDRFileHandle.h"

namespace NORV {

class CDRRunSources {
public:
    // The kinds of run that read a source of their own.
    enum class eRun { kScan, kPartitionSearch };

    // A run of the kind began reading through the handle; the earlier run's
    // loss is forgotten.
    void Begin(eRun run, const CDRRefPtr<IDRFileHandle>& handle);
    // What a look at a handle's read record told: kept for the run that reads
    // through it.
    void Note(const IDRFileHandle* handle, const tagFILE_HANDLE_READ_INFO& read);
    // The run has ended or is let go: its loss is read once more and kept,
    // and its handle no longer held.
    void Settle(eRun run);
    // Why the latest run of the kind lost its source; None when it did not.
    eSourceLoss Loss(eRun run);

private:
    struct tagRun {
        CDRRefPtr<IDRFileHandle> handle;
        eSourceLoss loss = eSourceLoss::None;  // the first cause told
    };
    // Keeps the cause a read record of the run's handle tells, unless one
    // is kept already.
    static void Keep(tagRun& run, IDRFileHandle& handle, const tagFILE_HANDLE_READ_INFO& read);
    // Whether an image the record tells cut became shorter while the run
    // read it: an image already short when the run began (its volume
    // reaching past its end) lost nothing, its tail is just unreadable.
    static bool CutWhileRead(IDRFileHandle& handle, const tagFILE_HANDLE_READ_INFO& read);
    // Reads the handle's record into the run; the lock is held.
    static void Look(tagRun& run);

    std::mutex m_lock;
    tagRun m_runs[2];
};

}  // namespace NORV
