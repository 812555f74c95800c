/*
 * Holds an exFAT allocation table for walking cluster chains. Load reads it once, either whole
 * into m_image when the used part fits the byte limit or through a cached sector stream, then
 * checks the first eight bytes against the signature. Entry and EntryCount read from the image
 * when it is set, else from the stream. A failed check sets m_notValid and installs a zero stream,
 * and a Load after Clear also gets zeros.
 */
#include "FileSystemCommon/CDRExfatFatTable.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "ByteSpan.h"
#include "FileSystemCommon/CDRSectorReader.h"
#include "TarskBased/TarskGuard.h"

namespace NORV {

namespace {

// Entries 0 and 1 as the format writes them.
constexpr uint8_t kSignature[8] = {0xF8, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
// A stream read entry by entry keeps at least this much cached, so a chain
// walk costs one device read per this many entries, not one each.
constexpr int kDefaultCacheBytes = 1 << 20;

}  // namespace

void CDRExfatFatTable::Load(IDRUnknown* device, uint64_t firstSector, uint32_t lengthSectors, int bytesPerSector,
                            uint64_t clusterCount, long long limit, int cache)
{
    // The table loads only once: a second call does nothing until Clear, or until ClearImage when
    // only the image was held.
    if (IsLoaded() || !device || lengthSectors == 0 || bytesPerSector <= 0) return;
    const uint64_t sectorBytes = static_cast<uint64_t>(bytesPerSector);
    // A table once found damaged stays zeros for the life of the object.
    const long long tableBytes = static_cast<long long>(lengthSectors * sectorBytes);
    if (m_notValid) {
        m_stream = CDRRefPtr<IDRFileStream>::Adopt(CreateZeroStream(tableBytes));
        return;
    }
    // Only entries 0 to clusterCount+1 are read, at 4 bytes each plus 8, rounded up to whole
    // sectors and capped at the table length; e.g. 1000 clusters with 512-byte sectors need 4008
    // bytes, so 8 sectors and 4096 bytes.
    const uint64_t usedSectors =
        std::min<uint64_t>((clusterCount * 4 + 8 + sectorBytes - 1) / sectorBytes, lengthSectors);
    const uint64_t usedBytes = usedSectors * sectorBytes;
    uint8_t head[sizeof(kSignature)] = {};
    if (limit > 0 && usedBytes <= static_cast<uint64_t>(limit)) {
        TarskBased::Guarded(TARSK_HERE, false, [&] {
            m_image.assign(usedBytes, 0);
            CDRSectorReader(device, bytesPerSector).Read(firstSector, 0, m_image.data(), usedBytes);
            return true;
        });
        // An image shorter than eight bytes leaves head all zero, which fails the signature check
        // below.
        if (m_image.size() >= sizeof(head)) std::memcpy(head, m_image.data(), sizeof(head));
    } else {
        const tagSECTOR_OR_CLUSER_NODE range[2] = {{firstSector, 0}, {firstSector + lengthSectors, 0}};
        m_stream = CDRRefPtr<IDRFileStream>::Adopt(CreateSectorStreamEx(device, range, 2));
        if (!m_stream) return;
        const long long size = m_stream->GetSize();
        // The stream caches the whole table when it fits in limit, else cache bytes or the 1 MiB
        // default, clamped to int for SetTmpBufferSize.
        const long long cached = size <= limit ? size : (cache > 0 ? cache : kDefaultCacheBytes);
        m_stream->SetTmpBufferSize(static_cast<int>(std::min<long long>(cached, INT_MAX)));
        m_stream->Read(0, head, sizeof(head));
    }
    if (std::memcmp(head, kSignature, sizeof(kSignature)) == 0) return;
    // The image is dropped so that Entry and EntryCount fall through to the zero stream, which has
    // the full table size.
    m_notValid = true;
    m_image.clear();
    m_stream = CDRRefPtr<IDRFileStream>::Adopt(CreateZeroStream(tableBytes));
}

bool CDRExfatFatTable::Entry(uint64_t cluster, uint32_t& value)
{
    // This test also covers a missing stream, because EntryCount is then 0, so m_stream is never
    // used null below.
    if (cluster >= EntryCount()) return false;
    const uint64_t offset = cluster * 4;
    if (!m_image.empty()) {
        value = ReadLe32(ByteSpan(m_image), offset);
        return true;
    }
    uint8_t bytes[4];
    if (m_stream->Read(static_cast<long long>(offset), bytes, sizeof(bytes)) != 0) return false;
    value = ReadLe32(ByteSpan(bytes, sizeof(bytes)), 0);
    return true;
}

uint64_t CDRExfatFatTable::EntryCount() const
{
    if (!m_image.empty()) return m_image.size() / 4;
    return m_stream ? static_cast<uint64_t>(std::max(m_stream->GetSize(), 0LL)) / 4 : 0;
}

// Swapping with an empty vector releases the storage, which clear() alone would keep.
void CDRExfatFatTable::ClearImage() { std::vector<uint8_t>().swap(m_image); }

void CDRExfatFatTable::Clear()
{
    ClearImage();
    m_stream = nullptr;
}

}  // namespace NORV
