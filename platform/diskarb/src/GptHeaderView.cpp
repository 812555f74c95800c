#include "GptHeaderView.h"

#include <zlib.h>

#include <cstring>
#include <vector>

#include "Utf16.h"

namespace diskarb {
namespace {

constexpr size_t kMinHeaderBytes = 92;
constexpr size_t kCrcOffset = 16;
constexpr size_t kMinEntryBytes = 128;
constexpr size_t kMaxEntryBytes = 4096;
// Real tables hold 128 entries of 128 bytes (16 KiB); 1 MiB leaves ample room
// and bounds what a damaged header can make us read.
constexpr uint64_t kMaxEntryArrayBytes = 1u << 20;
constexpr size_t kNameOffset = 56;
constexpr size_t kNameBytes = 72;

uint32_t Crc32(const uint8_t* data, size_t length)
{
    return static_cast<uint32_t>(::crc32(::crc32(0L, Z_NULL, 0), data, static_cast<uInt>(length)));
}

}  // namespace

// Every field the reader uses, checked against the bytes that hold it and
// against the LBA they were read from.
eGptHeaderCheck CGptHeaderView::Check(ByteSpan s, uint64_t lba)
{
    if (s.size < kMinHeaderBytes) return eGptHeaderCheck::TooShort;
    if (std::memcmp(s.data, "EFI PART", 8) != 0) return eGptHeaderCheck::BadMagic;
    const uint32_t headerBytes = ReadLe32(s, 12);
    if (headerBytes < kMinHeaderBytes || headerBytes > s.size) return eGptHeaderCheck::BadHeaderSize;
    std::vector<uint8_t> copy(s.data, s.data + headerBytes);
    std::memset(copy.data() + kCrcOffset, 0, 4);  // the CRC is taken with its own field zeroed
    if (Crc32(copy.data(), copy.size()) != ReadLe32(s, kCrcOffset)) return eGptHeaderCheck::BadHeaderCrc;
    if (ReadLe64(s, 24) != lba) return eGptHeaderCheck::WrongLba;
    const uint32_t entryBytes = ReadLe32(s, 84);
    if (entryBytes < kMinEntryBytes || entryBytes > kMaxEntryBytes || entryBytes % 8 != 0)
        return eGptHeaderCheck::BadEntrySize;
    if (ReadLe32(s, 80) > kMaxEntryArrayBytes / entryBytes) return eGptHeaderCheck::TooManyEntries;
    return eGptHeaderCheck::Ok;
}

std::optional<CGptHeaderView> CGptHeaderView::From(ByteSpan bytes, uint64_t lba)
{
    if (Check(bytes, lba) != eGptHeaderCheck::Ok) return std::nullopt;
    return CGptHeaderView(bytes);
}

bool CGptHeaderView::EntriesMatchCrc(ByteSpan entries) const
{
    return Crc32(entries.data, entries.size) == ReadLe32(m_bytes, 88);
}

eGptEntryCheck CGptEntryView::Check(ByteSpan bytes)
{
    return bytes.size < kMinEntryBytes ? eGptEntryCheck::TooShort : eGptEntryCheck::Ok;
}

std::optional<CGptEntryView> CGptEntryView::From(ByteSpan bytes)
{
    if (Check(bytes) != eGptEntryCheck::Ok) return std::nullopt;
    return CGptEntryView(bytes);
}

std::string CGptEntryView::Name() const { return Utf16LeToUtf8(m_bytes.Sub(kNameOffset, kNameBytes)); }

}  // namespace diskarb
