// One 32-byte FAT directory entry, short (8.3) or long-name form, as the
// Microsoft FAT32 File System Specification lays it out. Little-endian:
//
//   offset  size  short entry                 long-name entry
//   0       8     base name, space-padded     sequence byte, then 5 units
//   8       3     extension, space-padded     (units continue)
//   11      1     attributes                  0x0F
//   12      1     case flags                  0
//   13      1     creation hundredths         checksum of the short name
//   14      2     creation time               units 6 to 11 (bytes 14-25)
//   16      2     creation date
//   18      2     last-access date
//   20      2     first cluster, high word
//   22      2     last-write time
//   24      2     last-write date
//   26      2     first cluster, low word     0
//   28      4     file size                   units 12 and 13
#pragma once

#include <cstdint>
#include <optional>

#include "ByteSpan.h"

namespace NORV {

enum class eFat32DirEntryCheck {
    Ok,
    TooShort,  // fewer than 32 bytes
};

class CDRFat32DirEntryView {
public:
    static constexpr size_t kSize = 32;
    static constexpr uint8_t kEndOfFolder = 0x00;
    static constexpr uint8_t kDeletedMark = 0xE5;
    // A live name whose first character is the byte 0xE5 stores 0x05 there.
    static constexpr uint8_t kLeadingE5 = 0x05;
    // What a deleted entry's name shows for its first letter, which the
    // deletion overwrote with kDeletedMark.
    static constexpr char kLostFirstLetter = '#';
    static constexpr uint8_t kAttrLongName = 0x0F;
    static constexpr uint8_t kAttrFolder = 0x10;
    static constexpr int kUnitsPerLongEntry = 13;

    static eFat32DirEntryCheck Check(ByteSpan bytes);
    static std::optional<CDRFat32DirEntryView> From(ByteSpan bytes);

    uint8_t FirstByte() const { return m_bytes.data[0]; }
    // The 8 name bytes, then the 3 extension bytes.
    const uint8_t* NameBytes() const { return m_bytes.data; }
    const uint8_t* ExtensionBytes() const { return m_bytes.data + 8; }
    uint8_t Attributes() const { return m_bytes.data[11]; }
    bool IsLongName() const { return Attributes() == kAttrLongName; }
    bool IsFolder() const { return (Attributes() & kAttrFolder) != 0; }
    bool IsDeleted() const { return FirstByte() == kDeletedMark; }
    // Byte 12 of a short entry: lower-case flags of base (0x08) and extension (0x10).
    uint8_t CaseFlags() const { return m_bytes.data[12]; }
    uint8_t LongNameChecksum() const { return m_bytes.data[13]; }
    uint16_t CreateTime() const { return ReadLe16(m_bytes, 14); }
    uint16_t CreateDate() const { return ReadLe16(m_bytes, 16); }
    uint16_t AccessDate() const { return ReadLe16(m_bytes, 18); }
    uint16_t WriteTime() const { return ReadLe16(m_bytes, 22); }
    uint16_t WriteDate() const { return ReadLe16(m_bytes, 24); }
    uint32_t FirstCluster() const
    {
        return (static_cast<uint32_t>(ReadLe16(m_bytes, 20)) << 16) | ReadLe16(m_bytes, 26);
    }
    uint32_t FileSizeBytes() const { return ReadLe32(m_bytes, 28); }
    // The 13 units of a long-name entry in name order.
    void LongNameUnits(uint16_t (&units)[kUnitsPerLongEntry]) const;
    // "." (own folder) and ".." (parent) open every folder but the root.
    bool IsDotEntry() const { return IsFolder() && NameIs(".       "); }
    bool IsDotDotEntry() const { return IsFolder() && NameIs("..      "); }

private:
    explicit CDRFat32DirEntryView(ByteSpan bytes) : m_bytes(bytes) {}
    bool NameIs(const char (&name)[9]) const;

    ByteSpan m_bytes;
};

}  // namespace NORV
