// A master or extended boot record: four 16-byte entries at byte 446 and the
// signature 55 AA at byte 510. All fields little-endian.
#pragma once

#include <cstdint>
#include <optional>

#include "ByteSpan.h"

namespace diskarb {

// The first rule a boot record breaks, in the order Check tests them.
enum class eMbrSectorCheck {
    Ok,
    TooShort,         // less than one 512-byte sector
    NoBootSignature,  // no 55 AA at its end
    BadStatus,        // a status byte neither 00 nor 80: boot code, not a table
};

struct MbrEntry {
    uint8_t status;
    uint8_t type;
    uint32_t startSector;
    uint32_t sectorCount;
};

class CMbrSectorView {
public:
    static constexpr int kEntries = 4;

    static eMbrSectorCheck Check(ByteSpan bytes);
    static std::optional<CMbrSectorView> From(ByteSpan bytes);

    MbrEntry Entry(int index) const;  // index 0 to 3
    uint32_t DiskSignature() const { return ReadLe32(m_bytes, 440); }

private:
    explicit CMbrSectorView(ByteSpan bytes) : m_bytes(bytes) {}
    ByteSpan m_bytes;
};

}  // namespace diskarb
