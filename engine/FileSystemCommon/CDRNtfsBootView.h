// The fields of an NTFS boot sector that tell one apart in raw sectors, as
// the NTFS on-disk format lays them out (little-endian):
//
//   offset  size  field
//   3       8     OEM name "NTFS    "
//   11      2     bytes per sector
//   36      4     drive number 0x80, flags 0, extended signature 0x80, reserved 0
//   40      8     total sectors of the volume (the backup boot sector follows them)
#pragma once

#include <cstdint>
#include <optional>

#include "ByteSpan.h"

namespace NORV {

enum class eNtfsBootCheck {
    Ok,
    TooShort,  // fewer than 512 bytes
};

class CDRNtfsBootView {
public:
    static constexpr size_t kSize = 512;
    static constexpr uint32_t kExtendedSignature = 0x00800080;

    static eNtfsBootCheck Check(ByteSpan bytes);
    static std::optional<CDRNtfsBootView> From(ByteSpan bytes);

    uint16_t BytesPerSector() const { return ReadLe16(m_bytes, 11); }
    uint32_t ExtendedSignature() const { return ReadLe32(m_bytes, 36); }
    bool HasExtendedSignature() const { return ExtendedSignature() == kExtendedSignature; }
    uint64_t TotalSectors() const { return ReadLe64(m_bytes, 40); }

private:
    explicit CDRNtfsBootView(ByteSpan bytes) : m_bytes(bytes) {}

    ByteSpan m_bytes;
};

}  // namespace NORV
