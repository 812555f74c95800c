// NTFS boot sector. All fields little-endian.
#pragma once

#include <cstdint>
#include <optional>

#include "ByteSpan.h"
#include "diskarb/DiskCatalog.h"

namespace diskarb {

// The first rule a boot sector breaks, in the order Check tests them.
enum class eNtfsBootCheck {
    Ok,
    TooShort,         // less than one 512-byte sector
    NoBootSignature,  // no 55 AA at its end
    BadName,          // not "NTFS    " at byte 3
    BadSectorSize,    // bytes per sector not a power of two in 256..4096
    BadClusterSize,   // no cluster size, or one above 2 MiB
    BadRecordSize,    // MFT records not a power of two in 256..4096 bytes
};

class CNtfsBootView {
public:
    static eNtfsBootCheck Check(ByteSpan bytes);
    static std::optional<CNtfsBootView> From(ByteSpan bytes);

    uint64_t ClusterBytes() const;
    uint64_t RecordBytes() const;
    uint64_t MftCluster() const { return ReadLe64(m_bytes, 48); }
    Identifier Serial() const;

private:
    explicit CNtfsBootView(ByteSpan bytes) : m_bytes(bytes) {}
    ByteSpan m_bytes;
};

}  // namespace diskarb
