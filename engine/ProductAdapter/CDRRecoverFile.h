// The recovery task (id 3): keeps its own copy of the recovery record, texts
// included, and on its thread hands it to the recovery's work function once.
#pragma once

#include "Common/CDRTaskCtrl.h"
#include "ProductAdapter/CDRAdapterTask.h"
#include "ProductAdapter/DRExchangeRecords.h"

namespace NORV {

class CDRRecoverFile final : public CDRTaskCtrl {
public:
    // Copies the record when it is given whole; without one the work
    // function gets an all-zero record with empty texts. Runs at once.
    CDRRecoverFile(const void* record, int length, CDRProductAdapter* adapter, DRAdapterWork work);

    // The work function with the record copy; failed without adapter or function.
    int Execute() override;

    const tagSTARTRECOVERPARA& Record() const { return m_record; }

private:
    DRAdapterWork m_work;
    CDRProductAdapter* m_adapter;
    tagSTARTRECOVERPARA m_record;
};

}  // namespace NORV
