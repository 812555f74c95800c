// Base of the product adapter's own tasks (folder listing, recovery, search,
// filter search, rename): a copy of the parameter record, the adapter and a
// work function that the task's thread calls once. A concrete task is final
// and releases its thread at the end of its constructor (Begin), so that the
// thread never sees a half-built object.
#pragma once

#include <atomic>
#include <vector>

#include "Common/CDRTaskCtrl.h"

namespace NORV {

class CDRProductAdapter;

// The work function: the record copy (null when there is none), its length
// and the adapter.
using DRAdapterWork = void (*)(void* record, int length, CDRProductAdapter* adapter);

class CDRAdapterTask : public CDRTaskCtrl {
public:
    ~CDRAdapterTask() override;

    // Bytes of every record copy made so far by tasks of this family.
    static unsigned long long CopiedRecordBytes();

    int Execute() override;
    bool IsDone() const { return m_done.load(); }

protected:
    // Copies the record when it is given and the length is positive.
    CDRAdapterTask(const void* record, int length, CDRProductAdapter* adapter, DRAdapterWork work);

    // Releases the thread; the last statement of a concrete constructor.
    void Begin();
    // Whether Execute may call the work function; by default the record copy,
    // its length, the adapter and the function must all be there.
    virtual bool CanRun() const;

    bool HasRecord() const { return !m_record.empty(); }
    bool HasAdapterAndWork() const { return m_adapter && m_work; }

private:
    std::atomic<bool> m_done{false};
    DRAdapterWork m_work = nullptr;
    CDRProductAdapter* m_adapter = nullptr;
    std::vector<unsigned char> m_record;
    int m_length = 0;
};

}  // namespace NORV
