/*
 * Holds the entries waiting for the sender thread, each a 4-byte little-endian length followed by
 * a message, and every method takes the same lock. Push drops the oldest entries once kMaxEntries
 * are held, and Pop hands entries out oldest first. Entries discarded by Push or by Clear have the
 * files named in their file fields unlinked.
 */
#include "CMessageQueue.h"

#include <unistd.h>

#include <string>

#include "CLockHold.h"
#include "CMessageBuilder.h"
#include "CTaggedMessageView.h"

namespace xlo {

namespace {

// The sender removes a report's log archive once it has sent it; an entry
// that never reaches the sender takes its archive along.
void RemoveArchiveOf(const std::vector<uint8_t>& entry)
{
    // A malformed entry or message gives no view, and then no file is removed.
    const std::optional<CTaggedMessageView> view = CTaggedMessageView::From(CMessageQueue::EntryMessage(entry));
    if (!view) return;
    for (const TaggedField& field : view->GetFields()) {
        if (field.tag != TagFile || field.bytes.size == 0) continue;
        unlink(std::string(reinterpret_cast<const char*>(field.bytes.data), field.bytes.size).c_str());
    }
}

}  // namespace

std::vector<uint8_t> CMessageQueue::MakeEntry(const std::vector<uint8_t>& message)
{
    std::vector<uint8_t> entry;
    entry.reserve(kEntryHeaderBytes + message.size());
    const uint64_t length = message.size();
    // Only the low 32 bits of the length are written, low byte first: a 300-byte message gives 2C
    // 01 00 00.
    for (int shift = 0; shift < 32; shift += 8) entry.push_back(static_cast<uint8_t>(length >> shift));
    entry.insert(entry.end(), message.begin(), message.end());
    return entry;
}

std::vector<uint8_t> CMessageQueue::MakeQuitEntry() { return MakeEntry(std::vector<uint8_t>{kQuitByte}); }

ondisk::ByteSpan CMessageQueue::EntryMessage(const std::vector<uint8_t>& entry)
{
    ondisk::ByteSpan span(entry);
    if (!span.Fits(0, kEntryHeaderBytes)) return ondisk::ByteSpan();
    const uint32_t length = ondisk::ReadLe32(span, 0);
    // A length that disagrees with the entry's real size yields an empty span rather than a
    // partial message.
    if (length != entry.size() - kEntryHeaderBytes) return ondisk::ByteSpan();
    return span.Sub(kEntryHeaderBytes, length);
}

eQueuePush CMessageQueue::Push(std::vector<uint8_t> entry)
{
    if (entry.empty()) return eQueuePush::Ignored;
    if (entry.size() > kEntryHeaderBytes + kMaxMessageBytes) return eQueuePush::TooLong;
    CLockHold hold(m_lock);
    // With the queue full, the oldest entries go one by one until there is room for this one, and
    // the file of each is deleted.
    while (m_entries.size() >= kMaxEntries) {
        RemoveArchiveOf(m_entries.front());
        m_entries.pop_front();
    }
    m_entries.push_back(std::move(entry));
    return eQueuePush::Queued;
}

std::optional<std::vector<uint8_t>> CMessageQueue::Pop()
{
    CLockHold hold(m_lock);
    if (m_entries.empty()) return std::nullopt;
    std::vector<uint8_t> entry = std::move(m_entries.front());
    m_entries.pop_front();
    return entry;
}

bool CMessageQueue::IsEmpty() const
{
    CLockHold hold(m_lock);
    return m_entries.empty();
}

size_t CMessageQueue::Size() const
{
    CLockHold hold(m_lock);
    return m_entries.size();
}

void CMessageQueue::Clear()
{
    CLockHold hold(m_lock);
    for (const std::vector<uint8_t>& entry : m_entries) RemoveArchiveOf(entry);
    m_entries.clear();
}

}  // namespace xlo
