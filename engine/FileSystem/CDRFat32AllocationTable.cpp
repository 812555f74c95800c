#include "FileSystem/CDRFat32AllocationTable.h"

#include <algorithm>
#include <climits>

#include "DataRecoveryCommon/DRByteSpan.h"
#include "Scaner/IDRFileHandle.h"

namespace NORV {

namespace {

constexpr unsigned long long kEntryBytes = 4;
// Entries 0 and 1 without their top four bits, which the format reserves.
constexpr uint32_t kEntryMask = 0x0FFFFFFF;
constexpr uint32_t kEntry0Mark = 0x0FFFFFF8;
constexpr uint32_t kEntry1Mark = 0x0FFFFFFF;
constexpr size_t kMarkBytes = 16;
// A table read through a stream is still read a cache at a time, not an entry at a time.
constexpr int kDefaultCacheBytes = 65536;

bool HasReservedMarks(ByteSpan head)
{
    return (ReadLe32(head, 0) & kEntryMask) == kEntry0Mark && (ReadLe32(head, 4) & kEntryMask) == kEntry1Mark;
}

// The whole table, or nothing: a short read would leave zeros that read as free clusters.
bool ReadWhole(IDRFileHandle& handle, unsigned long long offset, std::vector<uint8_t>& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const unsigned int chunk = static_cast<unsigned int>(std::min<size_t>(bytes.size() - done, 1u << 30));
        const int got = handle.Read(static_cast<long long>(offset + done), bytes.data() + done, chunk);
        if (got <= 0) return false;
        done += static_cast<size_t>(got);
    }
    return true;
}

}  // namespace

CDRFat32AllocationTable::CDRFat32AllocationTable(std::vector<uint8_t> copy, CDRRefPtr<IDRFileStream> stream,
                                                 unsigned long long sizeBytes, bool usable)
    : m_copy(std::move(copy)), m_stream(std::move(stream)), m_sizeBytes(sizeBytes), m_usable(usable)
{
}

Fat32TablePtr CDRFat32AllocationTable::Load(IDRFileHandle& handle, const tagFat32TableGeometry& geometry,
                                            unsigned long long sizeHint, int cacheSize, eFat32TableLoad& result)
{
    result = eFat32TableLoad::ReadFailed;
    const unsigned long long bytesPerSector = geometry.bytesPerSector;
    if (geometry.sectors == 0 || bytesPerSector == 0 || geometry.sectors > ULLONG_MAX / bytesPerSector ||
        geometry.firstSector > static_cast<unsigned long long>(LLONG_MAX) / bytesPerSector) {
        return nullptr;
    }
    const unsigned long long sizeBytes = geometry.sectors * bytesPerSector;
    if (sizeBytes < kMarkBytes) return nullptr;

    std::vector<uint8_t> copy;
    CDRRefPtr<IDRFileStream> stream;
    uint8_t head[kMarkBytes];
    if (sizeHint >= sizeBytes) {
        copy.resize(sizeBytes);
        if (!ReadWhole(handle, geometry.firstSector * bytesPerSector, copy)) return nullptr;
        std::copy(copy.begin(), copy.begin() + kMarkBytes, head);
    } else {
        const tagSECTOR_OR_CLUSER_NODE range[2] = {{geometry.firstSector, 0},
                                                   {geometry.firstSector + geometry.sectors, 0}};
        stream = CDRRefPtr<IDRFileStream>::Adopt(CreateSectorStreamEx(&handle, range, 2));
        if (!stream || stream->Read(0, head, kMarkBytes) != 0) return nullptr;
        const long long cache = std::min<long long>(cacheSize > 0 ? cacheSize : kDefaultCacheBytes,
                                                    std::min<long long>(stream->GetSize(), INT_MAX));
        stream->SetTmpBufferSize(static_cast<int>(cache));
    }
    if (!HasReservedMarks(ByteSpan(head, kMarkBytes))) {
        result = eFat32TableLoad::Unusable;
        return MakeUnusable(geometry.standInBytes);
    }
    result = eFat32TableLoad::Ok;
    return std::make_shared<const CDRFat32AllocationTable>(std::move(copy), std::move(stream), sizeBytes, true);
}

Fat32TablePtr CDRFat32AllocationTable::MakeUnusable(unsigned long long sizeBytes)
{
    return std::make_shared<const CDRFat32AllocationTable>(std::vector<uint8_t>(), nullptr, sizeBytes, false);
}

std::optional<uint32_t> CDRFat32AllocationTable::Entry(unsigned long long cluster) const
{
    if (m_sizeBytes < kEntryBytes || cluster > (m_sizeBytes - kEntryBytes) / kEntryBytes) return std::nullopt;
    if (!m_usable) return 0;
    const unsigned long long offset = cluster * kEntryBytes;
    if (!m_stream) return ReadLe32(ByteSpan(m_copy), offset);
    uint8_t bytes[kEntryBytes];
    if (m_stream->Read(static_cast<long long>(offset), bytes, kEntryBytes) != 0) return std::nullopt;
    return ReadLe32(ByteSpan(bytes, kEntryBytes), 0);
}

}  // namespace NORV
