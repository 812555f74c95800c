// Whether what a copy reads is still what the scan found. A source written
// over since the scan reads without any error, so only its bytes tell: each
// volume a file lies in must still carry its mark and serial where the scan
// found it, and the drive must still hold it whole (measured now); the
// file's own record must still read as the scan read it; a carved file must
// still start with a signature of its format.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "ProductAdapter/CDRRecordCheck.h"

namespace NORV {

class IDRFileInfo;
class IDRFileSystem;

class CDRSourceCheck {
public:
    // Why the volume of the file system changed since the scan; each volume
    // is read once per check. Empty when nothing tells it did.
    const std::string& VolumeChange(IDRFileSystem* fileSystem);
    // Why the file no longer is what the scan found before any of it is
    // copied: its volume (of the file system given) or its own record
    // changed. Empty when nothing tells either did.
    std::string FileChange(IDRFileInfo* record, IDRFileSystem* fileSystem);
    // Whether a copy written whole is the file the scan found: `head` holds
    // its first bytes.
    bool CopyMatches(IDRFileInfo* record, const std::vector<unsigned char>& head);

private:
    std::map<const IDRFileSystem*, std::string> m_volumes;
    CDRRecordCheck m_records;
};

}  // namespace NORV
