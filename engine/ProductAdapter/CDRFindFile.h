// The date-range search task (id 10): keeps its own copy of the search
// record, texts included, and on its thread hands it to the search's work
// function once.
#pragma once

#include <memory>

#include "Common/CDRTaskCtrl.h"
#include "ProductAdapter/CDRAdapterTask.h"
#include "ProductAdapter/DRExchangeRecords.h"

namespace NORV {

class CDRFindFile final : public CDRTaskCtrl {
public:
    // Copies the record when it is given whole; a search without its record
    // fails when it runs. Runs at once.
    CDRFindFile(const void* record, int length, CDRProductAdapter* adapter, DRAdapterWork work);

    int Execute() override;

    // Null when no record was copied.
    const tagFindFileShowListPara* Record() const { return m_record.get(); }

private:
    DRAdapterWork m_work;
    CDRProductAdapter* m_adapter;
    std::unique_ptr<tagFindFileShowListPara> m_record;
};

}  // namespace NORV
