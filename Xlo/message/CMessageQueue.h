// The client's bounded first-in-first-out list of queue entries. An entry is
// the message length (32-bit little-endian) followed by the message bytes;
// the quit message is the one byte 0xFF. The newest entries survive when the
// sender falls behind: a push onto a full queue drops the oldest. A report
// entry that is dropped or cleared removes the log archive it names.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "ByteSpan.h"
#include "CLock.h"

namespace xlo {

enum class eQueuePush {
    Queued,
    Ignored,  // an empty entry
    TooLong,  // the mailbox could never take the message
};

class CMessageQueue {
public:
    static constexpr size_t kMaxEntries = 100;
    // What one mailbox holds; a longer message could never be delivered.
    static constexpr size_t kMaxMessageBytes = 65504;
    static constexpr uint8_t kQuitByte = 0xFF;
    static constexpr size_t kEntryHeaderBytes = 4;

    static std::vector<uint8_t> MakeEntry(const std::vector<uint8_t>& message);
    static std::vector<uint8_t> MakeQuitEntry();
    // The message bytes of an entry made by MakeEntry; empty for anything else.
    static ondisk::ByteSpan EntryMessage(const std::vector<uint8_t>& entry);

    eQueuePush Push(std::vector<uint8_t> entry);
    std::optional<std::vector<uint8_t>> Pop();
    bool IsEmpty() const;
    size_t Size() const;
    void Clear();

private:
    mutable CLock m_lock;
    std::deque<std::vector<uint8_t>> m_entries;
};

}  // namespace xlo
