/*
 * Validates an MFT record and walks its attribute headers over bytes the caller owns. Check tests
 * each rule in turn, and From builds a view only for a record that passes. The caller then runs
 * ApplyFixups on the same buffer before reading attributes, since the sector tails still hold the
 * check value until then. Attribute views come from the span Attributes gives, each one trimmed to
 * its own length.
 */
#include "NtfsRecordView.h"

#include <algorithm>
#include <cstring>

namespace diskarb {
namespace {

constexpr size_t kRecordHeaderBytes = 48;
constexpr size_t kFixupStride = 512;  // update sequences protect every 512 bytes
constexpr size_t kAttributeHeaderBytes = 24;
constexpr uint32_t kEndMarker = 0xFFFFFFFF;

size_t FixupOffset(ByteSpan s) { return ReadLe16(s, 4); }
size_t FixupCount(ByteSpan s) { return ReadLe16(s, 6); }
size_t FirstAttributeOffset(ByteSpan s) { return ReadLe16(s, 20); }
// A count of bytes in use past the record is read as the whole record.
size_t UsedBytes(ByteSpan s) { return std::min<size_t>(ReadLe32(s, 24), s.size); }

}  // namespace

eNtfsRecordCheck CNtfsRecordView::Check(ByteSpan s)
{
    if (s.size < kRecordHeaderBytes) return eNtfsRecordCheck::TooShort;
    if (std::memcmp(s.data, "FILE", 4) != 0) return eNtfsRecordCheck::BadMagic;
    // The check value, then one saved word for each 512-byte sector.
    const size_t count = FixupCount(s);
    // The words count the check value plus one per sector, so a 1024-byte record allows at most
    // 1024/512 + 1 = 3 words, while fewer than 2 would protect no sector.
    if (count < 2 || count - 1 > s.size / kFixupStride) return eNtfsRecordCheck::BadFixupCount;
    const size_t offset = FixupOffset(s);
    if (!s.Fits(offset, count * 2)) return eNtfsRecordCheck::FixupOutside;
    const uint16_t check = ReadLe16(s, offset);
    for (size_t i = 1; i < count; ++i)
        if (ReadLe16(s, i * kFixupStride - 2) != check) return eNtfsRecordCheck::TornSector;
    // Attributes subtracts this offset from the bytes in use, so a larger offset would make that
    // size wrap.
    if (FirstAttributeOffset(s) > UsedBytes(s)) return eNtfsRecordCheck::BadFirstAttribute;
    return eNtfsRecordCheck::Ok;
}

std::optional<CNtfsRecordView> CNtfsRecordView::From(ByteSpan bytes)
{
    if (Check(bytes) != eNtfsRecordCheck::Ok) return std::nullopt;
    return CNtfsRecordView(bytes);
}

void CNtfsRecordView::ApplyFixups(std::vector<uint8_t>& record) const
{
    // The offsets were checked against m_bytes only, so any other buffer is left untouched.
    if (record.data() != m_bytes.data || record.size() != m_bytes.size) return;
    const size_t offset = FixupOffset(m_bytes);
    for (size_t i = 1; i < FixupCount(m_bytes); ++i) {
        const size_t tail = i * kFixupStride - 2;
        record[tail] = record[offset + i * 2];
        record[tail + 1] = record[offset + i * 2 + 1];
    }
}

ByteSpan CNtfsRecordView::Attributes() const
{
    const size_t first = FirstAttributeOffset(m_bytes);
    return m_bytes.Sub(first, UsedBytes(m_bytes) - first);
}

eNtfsAttributeCheck CNtfsAttributeView::Check(ByteSpan s)
{
    if (s.size < 4) return eNtfsAttributeCheck::TooShort;
    // The end marker may sit in the last four bytes in use, so it is tested before a full header
    // is asked for.
    if (ReadLe32(s, 0) == kEndMarker) return eNtfsAttributeCheck::EndMarker;
    if (s.size < kAttributeHeaderBytes) return eNtfsAttributeCheck::TooShort;
    const uint32_t length = ReadLe32(s, 4);
    // A length of at least the header keeps a walk over the list moving forward on every step.
    if (length < kAttributeHeaderBytes || length > s.size) return eNtfsAttributeCheck::BadLength;
    const bool resident = s.data[8] == 0;
    // The value must fit inside the attribute itself, so the span Value takes stays within the
    // trimmed view.
    if (resident && !s.Sub(0, length).Fits(ReadLe16(s, 20), ReadLe32(s, 16))) return eNtfsAttributeCheck::BadValue;
    return eNtfsAttributeCheck::Ok;
}

std::optional<CNtfsAttributeView> CNtfsAttributeView::From(ByteSpan bytes)
{
    if (Check(bytes) != eNtfsAttributeCheck::Ok) return std::nullopt;
    return CNtfsAttributeView(bytes.Sub(0, ReadLe32(bytes, 4)));
}

ByteSpan CNtfsAttributeView::Value() const
{
    if (!IsResident()) return ByteSpan();
    return m_bytes.Sub(ReadLe16(m_bytes, 20), ReadLe32(m_bytes, 16));
}

}  // namespace diskarb
