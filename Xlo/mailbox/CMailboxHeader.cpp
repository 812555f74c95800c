#include "CMailboxHeader.h"

#include <cstring>

namespace xlo {

namespace {

// The fields are little-endian in the file; this host is too.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the mailbox header is little-endian");

}  // namespace

uint32_t CMailboxHeader::Load(size_t offset) const
{
    return __atomic_load_n(reinterpret_cast<const uint32_t*>(m_mapped + offset), __ATOMIC_ACQUIRE);
}

void CMailboxHeader::Store(size_t offset, uint32_t value)
{
    __atomic_store_n(reinterpret_cast<uint32_t*>(m_mapped + offset), value, __ATOMIC_RELEASE);
}

void CMailboxHeader::Initialise()
{
    std::memset(m_mapped, 0, kHeaderBytes);
    Store(TakenFlag, 1);
    Store(DoneFlag, 1);
    Store(Magic, kMagic);
}

bool CMailboxHeader::IsWritable() const
{
    return (Load(WrittenFlag) == 0 && Load(ReadyFlag) == 0) || (Load(TakenFlag) == 1 && Load(DoneFlag) == 1);
}

bool CMailboxHeader::Write(const uint8_t* message, size_t length)
{
    if (message == nullptr || length == 0 || length > MaxMessageBytes()) return false;
    Store(WrittenFlag, 1);
    std::memcpy(m_mapped + kMessageOffset, message, length);
    Store(Length, static_cast<uint32_t>(length));
    // Message and length are visible before the reader can see any flag
    // that says a message waits; ready comes last.
    Store(TakenFlag, 0);
    Store(DoneFlag, 0);
    Store(ReadyFlag, 1);
    return true;
}

bool CMailboxHeader::IsMessageWaiting() const
{
    return (Load(TakenFlag) == 0 && Load(DoneFlag) == 0) || (Load(WrittenFlag) == 1 && Load(ReadyFlag) == 1);
}

eMailboxTake CMailboxHeader::Take(std::vector<uint8_t>& message)
{
    message.clear();
    if (m_mappedBytes < kHeaderBytes) return eMailboxTake::BadLength;  // not even a header
    if (!IsMessageWaiting()) return eMailboxTake::NothingWaiting;
    if (Load(Magic) != kMagic) return eMailboxTake::BadMagic;
    const uint32_t length = Load(Length);
    if (length > MaxMessageBytes()) return eMailboxTake::BadLength;
    Store(TakenFlag, 1);
    message.assign(m_mapped + kMessageOffset, m_mapped + kMessageOffset + length);
    Store(ReadyFlag, 0);
    // written goes before done: a writer that sees done may write at once.
    Store(WrittenFlag, 0);
    Store(DoneFlag, 1);
    return eMailboxTake::Taken;
}

}  // namespace xlo
