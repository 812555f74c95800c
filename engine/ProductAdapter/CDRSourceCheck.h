// Whether what a copy reads is still what the scan found. A source written
// over since the scan reads without any error, so only its bytes tell: each
// volume a file lies in must still carry its mark and serial where the scan
// found it, and the drive must still hold it whole (measured now); a carved
// file must still start with a signature of its format.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace NORV {

class IDRFileInfo;
class IDRFileSystem;

class CDRSourceCheck {
public:
    // Why the volume of the file system changed since the scan; each volume
    // is read once per check. Empty when nothing tells it did.
    const std::string& VolumeChange(IDRFileSystem* fileSystem);
    // Whether a copy written whole is the file the scan found: `head` holds
    // its first bytes.
    bool CopyMatches(IDRFileInfo* record, const std::vector<unsigned char>& head);

private:
    std::map<const IDRFileSystem*, std::string> m_volumes;
};

}  // namespace NORV
