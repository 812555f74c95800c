/*
 * Hands the input out from the front through a cursor that only advances, and reads past the end
 * yield zeros.
 */
#include "FuzzInput.h"

#include <algorithm>

uint8_t CFuzzInput::TakeByte() { return m_at < m_size ? m_data[m_at++] : 0; }

uint32_t CFuzzInput::TakeU32()
{
    uint32_t value = 0;
    // Bytes 01 02 03 04 give 0x04030201, and any missing byte counts as 0.
    for (int i = 0; i < 4; ++i) value |= static_cast<uint32_t>(TakeByte()) << (8 * i);
    return value;
}

uint64_t CFuzzInput::TakeU64() { return TakeU32() | (static_cast<uint64_t>(TakeU32()) << 32); }

std::vector<uint8_t> CFuzzInput::TakeBytes(size_t count)
{
    // The count is clamped to what is left, so a large count takes the rest rather than reading
    // past the end.
    count = std::min(count, Remaining());
    std::vector<uint8_t> bytes(m_data + m_at, m_data + m_at + count);
    m_at += count;
    return bytes;
}

std::vector<uint8_t> CFuzzInput::TakeRest() { return TakeBytes(Remaining()); }
