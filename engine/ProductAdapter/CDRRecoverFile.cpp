#include "ProductAdapter/CDRRecoverFile.h"

#include "TarskBased/TarskTime.h"

namespace NORV {

CDRRecoverFile::CDRRecoverFile(const void* record, int length, CDRProductAdapter* adapter, DRAdapterWork work)
    : m_work(work), m_adapter(adapter)
{
    // A shorter record cannot hold its texts: it is taken as none.
    if (record && length >= static_cast<int>(sizeof(m_record)))
        m_record = *static_cast<const tagSTARTRECOVERPARA*>(record);
    ResumeTask();
    TarskBased_Sleep(1);
}

int CDRRecoverFile::Execute()
{
    if (!m_adapter || !m_work) return -1;
    m_work(&m_record, static_cast<int>(sizeof(m_record)), m_adapter);
    return 0;
}

}  // namespace NORV
