// Destination checks and progress of the recovery writer.
#include "ProductAdapter/CDRProductAdapter.h"

namespace NORV {

bool CDRProductAdapter::IsSavePathValid(char*, tagCALLFUNCTIONPARA*, tagTreeListInfo*, tagPathValidInfo&)
{
    return true;
}

int CDRProductAdapter::IsSavePathSameAsScanDrive(char*, tagCALLFUNCTIONPARA*, tagTreeListInfo*, int& same,
                                                 long long&)
{
    // Fail closed: recovered files must never land on the drive being recovered.
    same = 1;
    return 1;
}

int CDRProductAdapter::GetRecoverProgress(unsigned long long& total, unsigned long long& left)
{
    total = m_recoverState.filesTotal.load();
    left = m_recoverState.filesLeft.load();
    return 0;
}

}  // namespace NORV
