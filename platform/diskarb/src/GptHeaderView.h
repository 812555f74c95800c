// GUID partition table header and entry, after "GUID Partition Table (GPT)
// Disk Layout" of the UEFI documents. All fields little-endian.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "ByteSpan.h"
#include "diskarb/DiskCatalog.h"

namespace diskarb {

// The first rule a header breaks, in the order Check tests them.
enum class eGptHeaderCheck {
    Ok,
    TooShort,        // less than the 92 bytes of fields
    BadMagic,        // not "EFI PART"
    BadHeaderSize,   // below its fields or above the bytes read
    BadHeaderCrc,    // the header's CRC-32 does not match
    WrongLba,        // it names another LBA than the one it was read from
    BadEntrySize,    // entries not a multiple of 8 in 128..4096 bytes
    TooManyEntries,  // the entry array above 1 MiB
};

class CGptHeaderView {
public:
    // lba is where the header was read from.
    static eGptHeaderCheck Check(ByteSpan bytes, uint64_t lba);
    static std::optional<CGptHeaderView> From(ByteSpan bytes, uint64_t lba);

    uint64_t EntriesLba() const { return ReadLe64(m_bytes, 72); }
    uint32_t EntryCount() const { return ReadLe32(m_bytes, 80); }
    uint32_t EntryBytes() const { return ReadLe32(m_bytes, 84); }
    Identifier DiskGuid() const { return ReadBytes<16>(m_bytes, 56); }
    // Whether entries, the whole array, matches the CRC-32 the header keeps.
    bool EntriesMatchCrc(ByteSpan entries) const;

private:
    explicit CGptHeaderView(ByteSpan bytes) : m_bytes(bytes) {}
    ByteSpan m_bytes;
};

enum class eGptEntryCheck {
    Ok,
    TooShort,  // less than the 128 bytes of fields
};

class CGptEntryView {
public:
    static eGptEntryCheck Check(ByteSpan bytes);
    static std::optional<CGptEntryView> From(ByteSpan bytes);

    Identifier TypeGuid() const { return ReadBytes<16>(m_bytes, 0); }
    Identifier UniqueGuid() const { return ReadBytes<16>(m_bytes, 16); }
    uint64_t FirstLba() const { return ReadLe64(m_bytes, 32); }
    uint64_t LastLba() const { return ReadLe64(m_bytes, 40); }
    std::string Name() const;

private:
    explicit CGptEntryView(ByteSpan bytes) : m_bytes(bytes) {}
    ByteSpan m_bytes;
};

}  // namespace diskarb
