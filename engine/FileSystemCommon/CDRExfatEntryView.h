// One 32-byte exFAT directory entry, as the exFAT File System Specification
// lays it out; all fields little-endian. Bit 7 of the type byte marks an
// entry in use; clear, the entry is deleted (or, for type 0, free).
//
//   offset size  file entry          stream extension        file name      bitmap / up-case  label
//   0      1     type 0x85           type 0xC0               type 0xC1      0x81 / 0x82       0x83
//   1      1     secondary count     general flags           flags          flags             character count
//   2      2     set checksum        reserved (byte 2)       name units 0-14                  name units 0-10
//   3      1                         name length
//   4      4     file attributes
//   6      2                         reserved
//   8      4     created stamp       valid data length (8)
//   12     4     modified stamp
//   16     4     accessed stamp      reserved (4)
//   20     4                         first cluster                          first cluster
//   24     8                         data length                            data length
#pragma once

#include <cstdint>
#include <optional>

#include "ByteSpan.h"

namespace NORV {

// Entry types in use; the deleted form of each is the type without bit 7.
enum eExfatEntryType : uint8_t {
    kExfatEntryEnd = 0x00,
    kExfatEntryBitmap = 0x81,
    kExfatEntryUpcase = 0x82,
    kExfatEntryLabel = 0x83,
    kExfatEntryFile = 0x85,
    kExfatEntryStream = 0xC0,
    kExfatEntryName = 0xC1,
};
inline constexpr uint8_t kExfatEntryInUse = 0x80;

// The deleted form of an in-use type.
constexpr uint8_t ExfatDeleted(uint8_t type) { return static_cast<uint8_t>(type & ~kExfatEntryInUse); }
// Whether type is the in-use or the deleted form of kind.
constexpr bool IsExfatKind(unsigned type, uint8_t kind) { return type == kind || type == ExfatDeleted(kind); }

// kind in the same state (in use or deleted) as type.
constexpr unsigned ExfatKindAs(unsigned type, uint8_t kind)
{
    return (type & kExfatEntryInUse) ? kind : ExfatDeleted(kind);
}

enum class eExfatEntryCheck { Ok, TooShort };

class CDRExfatEntryView {
public:
    static constexpr size_t kSize = 32;
    static constexpr int kNameUnits = 15;
    static constexpr int kLabelUnits = 11;
    // Attribute bit of a folder.
    static constexpr uint32_t kAttrDirectory = 0x10;
    // Stream flag of a file whose clusters are one run without FAT entries.
    static constexpr uint8_t kFlagNoFatChain = 0x02;

    static eExfatEntryCheck Check(ByteSpan bytes);
    static std::optional<CDRExfatEntryView> From(ByteSpan bytes);

    uint8_t Type() const { return m_bytes.data[0]; }
    bool InUse() const { return (Type() & kExfatEntryInUse) != 0; }

    // File entry.
    uint8_t SecondaryCount() const { return m_bytes.data[1]; }
    uint32_t FileAttributes() const { return ReadLe32(m_bytes, 4); }
    uint32_t CreateStamp() const { return ReadLe32(m_bytes, 8); }
    uint32_t ModifyStamp() const { return ReadLe32(m_bytes, 12); }
    uint32_t AccessStamp() const { return ReadLe32(m_bytes, 16); }

    // Stream extension.
    uint8_t StreamFlags() const { return m_bytes.data[1]; }
    uint8_t NameLength() const { return m_bytes.data[3]; }
    uint64_t ValidDataLength() const { return ReadLe64(m_bytes, 8); }
    // Bytes 2, 6, 7 and 16-19, which a stream extension keeps zero.
    bool StreamReservedClear() const;

    // File name: unit i of 0..14.
    uint16_t NameUnit(int i) const { return ReadLe16(m_bytes, 2 + 2 * static_cast<size_t>(i)); }

    // Volume label: character count and unit i of 0..10.
    uint8_t LabelLength() const { return m_bytes.data[1]; }
    uint16_t LabelUnit(int i) const { return NameUnit(i); }

    // Stream extension, allocation bitmap and up-case table.
    uint32_t FirstCluster() const { return ReadLe32(m_bytes, 20); }
    uint64_t DataLength() const { return ReadLe64(m_bytes, 24); }

private:
    explicit CDRExfatEntryView(ByteSpan bytes) : m_bytes(bytes) {}

    ByteSpan m_bytes;
};

}  // namespace NORV
