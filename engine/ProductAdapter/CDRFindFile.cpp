#include "ProductAdapter/CDRFindFile.h"

#include "TarskBased/TarskGuard.h"
#include "TarskBased/TarskTime.h"

namespace NORV {

CDRFindFile::CDRFindFile(const void* record, int length, CDRProductAdapter* adapter, DRAdapterWork work)
    : m_work(work), m_adapter(adapter)
{
    if (record && length >= static_cast<int>(sizeof(tagFindFileShowListPara))) {
        try {
            m_record.reset(new tagFindFileShowListPara(*static_cast<const tagFindFileShowListPara*>(record)));
        } catch (...) {
            TarskBased::RecordCaughtException(TARSK_HERE);
        }
    }
    ResumeTask();
    TarskBased_Sleep(1);
}

int CDRFindFile::Execute()
{
    if (!m_adapter || !m_work || !m_record) return -1;
    m_work(m_record.get(), static_cast<int>(sizeof(*m_record)), m_adapter);
    return 0;
}

}  // namespace NORV
