// The mailbox a library and its sender process share: a mapped file whose
// header of 32-bit little-endian flags orders the hand-over of one message
// at a time.
//
//   offset  size  field    meaning
//   0       4     magic    0x1211DBFF
//   4       4     taken    1 when the reader has started on the message
//   8       4     done     1 when the reader has copied it
//   12      4     written  1 once the writer placed one; the reader clears it
//   16      4     ready    1 when the message is complete; the reader clears it
//   20      4     length   bytes of the message
//   24      8     reserved 0
//   31      n     message  (it overlaps the last reserved byte)
//
// The other side is another process, so every flag is stored with release
// and loaded with acquire ordering: whoever sees a flag also sees the bytes
// written before it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace xlo {

enum class eMailboxTake {
    Taken,
    NothingWaiting,
    BadMagic,   // not a mailbox of ours
    BadLength,  // a length the mapping cannot hold
};

class CMailboxHeader {
public:
    static constexpr uint32_t kMagic = 0x1211DBFF;
    static constexpr size_t kDefaultMappedBytes = 65536;
    static constexpr size_t kHeaderBytes = 32;
    static constexpr size_t kMessageOffset = 31;

    // mapped: 4-byte aligned; a mapping shorter than kHeaderBytes holds no
    // message (Take answers BadLength before it reads a flag).
    CMailboxHeader(uint8_t* mapped, size_t mappedBytes) : m_mapped(mapped), m_mappedBytes(mappedBytes) {}

    // The longest message the mapping holds.
    size_t MaxMessageBytes() const { return m_mappedBytes > kHeaderBytes ? m_mappedBytes - kHeaderBytes : 0; }

    // Writer's side.
    void Initialise();
    bool IsWritable() const;
    // False when the message is empty or does not fit.
    bool Write(const uint8_t* message, size_t length);

    // Reader's side.
    bool IsMessageWaiting() const;
    // Copies a waiting message out and marks it taken; the length is checked
    // against the mapping before a byte is read.
    eMailboxTake Take(std::vector<uint8_t>& message);

private:
    enum eOffset : size_t { Magic = 0, TakenFlag = 4, DoneFlag = 8, WrittenFlag = 12, ReadyFlag = 16, Length = 20 };

    uint32_t Load(size_t offset) const;
    void Store(size_t offset, uint32_t value);

    uint8_t* m_mapped;
    size_t m_mappedBytes;
};

}  // namespace xlo
