#include "FileSystem/CDRFat32AllocationTable.h"

#include <algorithm>
#include <climits>

#include "ByteSpan.h"

namespace NORV {

namespace {

constexpr unsigned long long kEntryBytes = 4;
// Entries 0 and 1 without their top four bits, which the format reserves.
constexpr uint32_t kEntryMask = 0x0FFFFFFF;
constexpr uint32_t kEntry0Mark = 0x0FFFFFF8;
constexpr uint32_t kEntry1Mark = 0x0FFFFFFF;
constexpr size_t kMarkBytes = 16;
// A paged table is still read a page at a time, never an entry at a time.
constexpr unsigned long long kDefaultPageBytes = 65536;
constexpr unsigned long long kMaxPageBytes = 16777216;
constexpr unsigned long long kReadStepBytes = 1 << 20;

bool HasReservedMarks(ByteSpan head)
{
    return (ReadLe32(head, 0) & kEntryMask) == kEntry0Mark && (ReadLe32(head, 4) & kEntryMask) == kEntry1Mark;
}

// All of [offset, offset + size) or false: a short read would leave zeros
// that read as free clusters.
bool ReadWhole(IDRFileHandle& handle, unsigned long long offset, uint8_t* dest, size_t size)
{
    size_t done = 0;
    while (done < size) {
        const unsigned int chunk = static_cast<unsigned int>(std::min<size_t>(size - done, 1u << 30));
        const int got = handle.Read(static_cast<long long>(offset + done), dest + done, chunk);
        if (got <= 0) return false;
        done += static_cast<size_t>(got);
    }
    return true;
}

// The whole table into `bytes`, or false. The buffer grows with what the
// device gave, so a size from a damaged boot sector costs no more memory than
// the device holds.
bool ReadGrowing(IDRFileHandle& handle, unsigned long long offset, unsigned long long size, std::vector<uint8_t>& bytes)
{
    bytes.clear();
    while (bytes.size() < size) {
        const size_t done = bytes.size();
        bytes.resize(done + static_cast<size_t>(std::min(size - done, kReadStepBytes)));
        if (!ReadWhole(handle, offset + done, bytes.data() + done, bytes.size() - done)) return false;
    }
    return true;
}

}  // namespace

CDRFat32AllocationTable::CDRFat32AllocationTable(std::vector<uint8_t> bytes, CDRRefPtr<IDRFileHandle> handle,
                                                 unsigned long long offset, unsigned long long sizeBytes, bool usable)
    : m_handle(std::move(handle)), m_offset(offset), m_sizeBytes(sizeBytes), m_usable(usable), m_bytes(std::move(bytes))
{
}

Fat32TablePtr CDRFat32AllocationTable::Load(IDRFileHandle& handle, const tagFat32TableGeometry& geometry,
                                            unsigned long long sizeHint, int cacheSize, eFat32TableLoad& result)
{
    result = eFat32TableLoad::ReadFailed;
    const unsigned long long bytesPerSector = geometry.bytesPerSector;
    // A page of one sector must hold the reserved marks and whole entries.
    if (geometry.sectors == 0 || bytesPerSector < kMarkBytes || bytesPerSector % kEntryBytes != 0 ||
        geometry.sectors > LLONG_MAX / bytesPerSector ||
        geometry.firstSector > (LLONG_MAX - geometry.sectors * bytesPerSector) / bytesPerSector) {
        return nullptr;
    }
    const unsigned long long sizeBytes = geometry.sectors * bytesPerSector;
    const unsigned long long offset = geometry.firstSector * bytesPerSector;
    if (sizeBytes < kMarkBytes) return nullptr;

    std::vector<uint8_t> bytes;
    CDRRefPtr<IDRFileHandle> pagedFrom;
    if (sizeHint >= sizeBytes) {
        if (!ReadGrowing(handle, offset, sizeBytes, bytes)) return nullptr;
    } else {
        // Pages are whole sectors, so every page read is sector-aligned.
        unsigned long long page = cacheSize > 0 ? static_cast<unsigned long long>(cacheSize) : kDefaultPageBytes;
        page = std::min({page, kMaxPageBytes, sizeBytes});
        page = std::max(page / bytesPerSector, 1ull) * bytesPerSector;
        bytes.resize(page);
        pagedFrom = CDRRefPtr<IDRFileHandle>::Share(&handle);
    }
    if (pagedFrom && !ReadWhole(handle, offset, bytes.data(), kMarkBytes)) return nullptr;
    if (!HasReservedMarks(ByteSpan(bytes.data(), kMarkBytes))) {
        result = eFat32TableLoad::Unusable;
        return MakeUnusable(geometry.standInBytes);
    }
    result = eFat32TableLoad::Ok;
    return std::make_shared<const CDRFat32AllocationTable>(std::move(bytes), std::move(pagedFrom), offset, sizeBytes,
                                                           true);
}

Fat32TablePtr CDRFat32AllocationTable::MakeUnusable(unsigned long long sizeBytes)
{
    return std::make_shared<const CDRFat32AllocationTable>(std::vector<uint8_t>(), nullptr, 0, sizeBytes, false);
}

bool CDRFat32AllocationTable::IsFreeEntry(uint32_t entry) { return (entry & kEntryMask) == 0; }

std::optional<uint32_t> CDRFat32AllocationTable::Entry(unsigned long long cluster) const
{
    if (m_sizeBytes < kEntryBytes || cluster > (m_sizeBytes - kEntryBytes) / kEntryBytes) return std::nullopt;
    if (!m_usable) return 0;
    const unsigned long long offset = cluster * kEntryBytes;
    if (!m_handle) return ReadLe32(ByteSpan(m_bytes), offset);
    return PagedEntry(offset);
}

std::optional<uint32_t> CDRFat32AllocationTable::PagedEntry(unsigned long long offset) const
{
    const unsigned long long pageBytes = m_bytes.size();
    const unsigned long long pageStart = offset / pageBytes * pageBytes;
    std::lock_guard<std::mutex> lock(m_pageLock);
    if (pageStart != m_pageStart) {
        const size_t length = static_cast<size_t>(std::min(pageBytes, m_sizeBytes - pageStart));
        m_pageRead = ReadWhole(*m_handle, m_offset + pageStart, m_bytes.data(), length);
        m_pageStart = pageStart;
    }
    // Entries are 4-byte aligned and pages whole sectors, so an entry never straddles two pages.
    if (!m_pageRead) return std::nullopt;
    return ReadLe32(ByteSpan(m_bytes), offset - pageStart);
}

}  // namespace NORV
