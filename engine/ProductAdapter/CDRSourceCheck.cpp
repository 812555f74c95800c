#include "ProductAdapter/CDRSourceCheck.h"

#include "ProductAdapter/DRScannedVolumeCheck.h"
#include "ProductAdapter/DRSignatureCheck.h"

namespace NORV {

const std::string& CDRSourceCheck::VolumeChange(IDRFileSystem* fileSystem)
{
    const auto known = m_volumes.find(fileSystem);
    if (known != m_volumes.end()) return known->second;
    return m_volumes.emplace(fileSystem, ScannedVolumeChange(fileSystem)).first->second;
}

bool CDRSourceCheck::CopyMatches(IDRFileInfo* record, const std::vector<unsigned char>& head)
{
    return CheckSignature(head, record) != eSignature::kGone;
}

}  // namespace NORV
