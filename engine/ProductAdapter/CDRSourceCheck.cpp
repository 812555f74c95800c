/*
 * Decides whether a scanned file's source still matches the scan, caching the verdict for each
 * file system in m_volumes so a volume is examined once per CDRSourceCheck object.
 */
#include "ProductAdapter/CDRSourceCheck.h"

#include "FileSystem/IDRFileSystem.h"
#include "ProductAdapter/DRCandidateStreams.h"
#include "ProductAdapter/DRScannedVolumeCheck.h"
#include "ProductAdapter/DRSignatureCheck.h"
#include "Scaner/IDRFileHandle.h"

namespace NORV {

const std::string& CDRSourceCheck::VolumeChange(IDRFileSystem* fileSystem)
{
    const auto known = m_volumes.find(fileSystem);
    if (known != m_volumes.end()) return known->second;
    // The first verdict is stored whether empty or not; the returned reference stays valid because
    // std::map never moves its elements.
    return m_volumes.emplace(fileSystem, ScannedVolumeChange(fileSystem)).first->second;
}

std::string CDRSourceCheck::FileChange(IDRFileInfo* record, IDRFileSystem* fileSystem)
{
    const std::string& volume = VolumeChange(fileSystem);
    if (!volume.empty()) return "its volume changed since the scan: " + volume;
    // A disk that went is lost, not changed: its record is not read.
    const CDRRefPtr<IDRFileHandle> device = FileHandleOf(fileSystem);
    if (device && device->IsSourceGone()) return std::string();
    if (!m_records.Holds(record, device.Get())) return "its record in the file system changed since the scan";
    return std::string();
}

bool CDRSourceCheck::CopyMatches(IDRFileInfo* record, const std::vector<unsigned char>& head)
{
    // Any signature result other than kGone counts as a match.
    return CheckSignature(head, record) != eSignature::kGone;
}

}  // namespace NORV
