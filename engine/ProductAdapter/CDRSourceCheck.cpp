#include "ProductAdapter/CDRSourceCheck.h"

#include "FileInfo/IDRFileInfo.h"
#include "ProductAdapter/DRScannedVolumeCheck.h"
#include "ProductAdapter/DRSignatureCheck.h"

namespace NORV {

const std::string& CDRSourceCheck::VolumeChange(IDRFileSystem* fileSystem)
{
    const auto known = m_volumes.find(fileSystem);
    if (known != m_volumes.end()) return known->second;
    const std::string& change = m_volumes.emplace(fileSystem, ScannedVolumeChange(fileSystem)).first->second;
    if (!change.empty()) m_changed = true;
    return change;
}

bool CDRSourceCheck::CopyMatches(IDRFileInfo* record, const std::vector<unsigned char>& head, bool allZero)
{
    if (CheckSignature(head, record) == eSignature::kGone) {
        m_changed = true;
        return false;
    }
    return !(m_changed && allZero && record && record->GetFileSize() > 0);
}

}  // namespace NORV
