#include "Scaner/CDRRealFileHandle.h"

#include "TarskBased/TarskFile.h"
#include "TarskBased/TarskGuard.h"

namespace NORV {

CDRRealFileHandle::~CDRRealFileHandle()
{
    if (m_llHandle >= 0) TarskBased::file_close(m_llHandle);
    m_llHandle = -1;
}

void* CDRRealFileHandle::GetInterface(const char* name)
{
    IDRRealFileHandle* main = this;
    return FindInterface(name, static_cast<CDRReference*>(this), main, {{kIDRRealFileHandleInterface, main}});
}

IDRRealFileHandle* CreateRealFileHandle(long long descriptor)
{
    return TarskBased::Guarded(TARSK_HERE, static_cast<IDRRealFileHandle*>(nullptr),
                               [&]() -> IDRRealFileHandle* { return new CDRRealFileHandle(descriptor); });
}

}  // namespace NORV
