#include "FileSystemCommon/CDRSectorReader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "Scaner/IDRFileHandle.h"
#include "TarskBased/BaseException.h"
#include "TarskBased/TarskErrors.h"

namespace NORV {

namespace {

// Small unaligned reads (directory entries, records) take one device read
// of the sectors around them.
constexpr uint64_t kScratchSpanBytes = 0x10000;

// Longest stride over a damaged zone, in sectors.
constexpr uint64_t kMaxSkipSectors = 2048;

IDRFileHandle* HandleOf(IDRUnknown* device)
{
    return device ? static_cast<IDRFileHandle*>(device->GetInterface(kIDRFileHandleInterface)) : nullptr;
}

// One per thread rather than per stream: streams without a lock may be read
// on several threads, and thousands of open streams need no block each.
std::vector<uint8_t>& Scratch()
{
    thread_local std::vector<uint8_t> scratch;
    return scratch;
}

constexpr int kMinSectorBytes = 512;
constexpr int kMaxSectorBytes = 64 * 1024;

uint64_t WholeSectorsUpTo(uint64_t bytes, uint64_t bytesPerSector)
{
    return std::max(bytesPerSector, bytes - bytes % bytesPerSector);
}

}  // namespace

CDRSectorReader::CDRSectorReader(IDRUnknown* device, int bytesPerSector)
    : m_device(CDRRefPtr<IDRUnknown>::Share(device)),
      m_handle(HandleOf(device)),
      m_bytesPerSector(bytesPerSector > 0 ? static_cast<uint64_t>(bytesPerSector) : 0),
      m_maxDirectBytes(0),
      m_scratchBytes(0)
{
    // Devices have power-of-two sectors of 512 bytes to 64 KiB; a size read
    // from a damaged disk outside that would size the scratch block by it.
    if (bytesPerSector < kMinSectorBytes || bytesPerSector > kMaxSectorBytes ||
        (bytesPerSector & (bytesPerSector - 1)) != 0) {
        TARSK_THROW(TarskBased::kErrGeneral, ("bad sector size " + std::to_string(bytesPerSector)).c_str());
    }
    m_maxDirectBytes = WholeSectorsUpTo(kMaxDeviceReadBytes, m_bytesPerSector);
    m_scratchBytes = WholeSectorsUpTo(kScratchSpanBytes, m_bytesPerSector);
}

int CDRSectorReader::QueryBytesPerSector(IDRUnknown* device)
{
    IDRFileHandle* handle = HandleOf(device);
    NORV_DEVICE_INFORMATION info = {};
    if (!handle || handle->GetFileHandleInfo(&info, sizeof(info)) != 0 || info.bytesPerSector == 0) return 512;
    return static_cast<int>(info.bytesPerSector);
}

long long CDRSectorReader::SizeOf(uint64_t sectors, uint64_t bytesPerSector)
{
    uint64_t bytes = 0;
    if (__builtin_mul_overflow(sectors, bytesPerSector, &bytes) || bytes > static_cast<uint64_t>(INT64_MAX)) {
        TARSK_THROW(TarskBased::kErrGeneral,
                    ("stream of " + std::to_string(sectors) + " sectors is too large").c_str());
    }
    return static_cast<long long>(bytes);
}

bool CDRSectorReader::Read(uint64_t firstSector, uint64_t offset, uint8_t* dest, uint64_t length)
{
    CountPastEnd(firstSector, offset, length);
    const uint64_t b = m_bytesPerSector;
    while (length > 0) {
        uint64_t sector = 0;
        if (__builtin_add_overflow(firstSector, offset / b, &sector)) {
            std::memset(dest, 0, length);  // no such sector on any device
            return true;
        }
        const uint64_t inSector = offset % b;
        uint64_t served = 0;
        // Whole sectors go straight to the caller; a small ragged read is one
        // read of its sectors through the scratch block.
        if (inSector == 0 && length >= b && (length % b == 0 || length >= m_scratchBytes)) {
            served = std::min(length - length % b, m_maxDirectBytes);
            ReadSectors(sector, dest, served);
        } else if (!ReadThroughScratch(sector, inSector, dest, length, served)) {
            return false;
        }
        offset += served;
        dest += served;
        length -= served;
    }
    return true;
}

void CDRSectorReader::CountPastEnd(uint64_t firstSector, uint64_t offset, uint64_t length)
{
    const uint64_t end = DeviceEndBytes();
    if (length == 0 || end == UINT64_MAX) return;
    uint64_t start = 0;
    uint64_t past = length;  // a start no device has
    if (!__builtin_mul_overflow(firstSector, m_bytesPerSector, &start) &&
        !__builtin_add_overflow(start, offset, &start))
        past = start >= end ? length : (length > end - start ? length - (end - start) : 0);
    if (past > 0) m_pastEndBytes.fetch_add(past, std::memory_order_relaxed);
}

bool CDRSectorReader::ReadThroughScratch(uint64_t sector, uint64_t inSector, uint8_t* dest, uint64_t length,
                                         uint64_t& served)
{
    const uint64_t b = m_bytesPerSector;
    const uint64_t needed = inSector + length;
    const uint64_t span = needed >= m_scratchBytes ? m_scratchBytes : needed + (b - needed % b) % b;
    std::vector<uint8_t>& scratch = Scratch();
    if (scratch.size() < span) {
        try {
            scratch.resize(span);
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
    ReadSectors(sector, scratch.data(), span);
    served = std::min(span - inSector, length);
    std::memcpy(dest, scratch.data() + inSector, served);
    return true;
}

uint64_t CDRSectorReader::ReadWholeSectors(uint64_t sector, uint8_t* dest, uint64_t bytes)
{
    uint64_t deviceOffset = 0;
    if (!m_handle || __builtin_mul_overflow(sector, m_bytesPerSector, &deviceOffset) ||
        deviceOffset > static_cast<uint64_t>(INT64_MAX) - bytes) {
        return 0;
    }
    const int delivered = m_handle->Read(static_cast<long long>(deviceOffset), dest, static_cast<unsigned int>(bytes));
    if (delivered <= 0) return 0;
    const uint64_t got = std::min<uint64_t>(static_cast<uint64_t>(delivered), bytes);
    const uint64_t partial = got % m_bytesPerSector;
    // An image need not end on a sector boundary: its last sector counts,
    // what lies past the device's end reading as zeros.
    if (partial != 0 && deviceOffset + got == DeviceEndBytes()) {
        std::memset(dest + got, 0, m_bytesPerSector - partial);
        return got - partial + m_bytesPerSector;
    }
    return got - partial;
}

uint64_t CDRSectorReader::DeviceEndBytes() const
{
    if (!m_handle) return 0;
    const long long size = m_handle->GetSize();
    const long long base = m_handle->GetBaseOffset();
    long long end = 0;
    if (size <= 0 || __builtin_add_overflow(size, base, &end) || end <= 0) return UINT64_MAX;  // size unknown
    return static_cast<uint64_t>(end);
}

uint64_t CDRSectorReader::DeviceEndSector() const
{
    const uint64_t end = DeviceEndBytes();
    if (end == UINT64_MAX) return UINT64_MAX;
    return end / m_bytesPerSector + (end % m_bytesPerSector != 0 ? 1 : 0);
}

void CDRSectorReader::ReadSectors(uint64_t sector, uint8_t* dest, uint64_t bytes)
{
    const uint64_t got = ReadWholeSectors(sector, dest, bytes);
    if (got < bytes) Salvage(sector + got / m_bytesPerSector, dest + got, bytes - got);
}

void CDRSectorReader::Salvage(uint64_t sector, uint8_t* dest, uint64_t bytes)
{
    // One unreadable sector must not blank a whole 32 MiB read: narrow the
    // failure down to single sectors and zero only those. Some devices fail a
    // whole request for one bad sector, others deliver what lies before it.
    const uint64_t b = m_bytesPerSector;
    const uint64_t endSector = DeviceEndSector();
    uint64_t skipSectors = 1;
    struct Range {
        uint64_t sector;
        uint64_t offset;  // into dest
        uint64_t bytes;
    };
    std::vector<Range> pending{{sector, 0, bytes}};
    while (!pending.empty()) {
        Range r = pending.back();
        pending.pop_back();
        if (r.bytes == 0) continue;
        if (r.sector >= endSector) {  // past the device's end: nothing to read
            std::memset(dest + r.offset, 0, r.bytes);
            continue;
        }
        // Inside a damaged zone the whole range would fail again: look at
        // its first sector alone, so each stride costs one failing read.
        const bool inDamagedZone = skipSectors > 1 && r.bytes > b;
        if (!inDamagedZone) {
            const uint64_t got = ReadWholeSectors(r.sector, dest + r.offset, r.bytes);
            if (got > 0) skipSectors = 1;
            if (got == r.bytes) continue;
            if (got > 0) {
                pending.push_back({r.sector + got / b, r.offset + got, r.bytes - got});
                continue;
            }
            if (r.bytes == b) {
                std::memset(dest + r.offset, 0, b);
                continue;
            }
        }
        const uint64_t firstGot = ReadWholeSectors(r.sector, dest + r.offset, b);
        if (firstGot == 0) {
            // Bad sectors in a row mean a damaged zone: step over it in
            // growing strides so it costs few failing reads (each can take
            // the drive seconds). A stride ends at the device's end.
            const uint64_t strideSectors = std::min({skipSectors, r.bytes / b, endSector - r.sector});
            skipSectors = std::min(skipSectors * 2, kMaxSkipSectors);
            if (TrimStride(r.sector, dest + r.offset, strideSectors) < strideSectors) skipSectors = 1;
            const uint64_t strideBytes = strideSectors * b;
            if (strideBytes < r.bytes)
                pending.push_back({r.sector + strideSectors, r.offset + strideBytes, r.bytes - strideBytes});
            continue;
        }
        skipSectors = 1;
        const uint64_t rest = r.bytes - b;
        if (inDamagedZone) {  // past the zone: the rest was never tried whole
            pending.push_back({r.sector + 1, r.offset + b, rest});
            continue;
        }
        // The first sector reads but the range did not: the bad place lies
        // further on, so halve what is left.
        const uint64_t half = (rest / b + 1) / 2 * b;
        pending.push_back({r.sector + 1 + half / b, r.offset + b + half, rest - half});
        pending.push_back({r.sector + 1, r.offset + b, half});
    }
}

uint64_t CDRSectorReader::TrimStride(uint64_t sector, uint8_t* dest, uint64_t strideSectors)
{
    // Readable sectors may lie between the zone's end and the stride's:
    // read back from the far end until a read fails, one sector at a time
    // since a larger read would fail as a whole.
    const uint64_t b = m_bytesPerSector;
    uint64_t lostSectors = strideSectors;
    while (lostSectors > 1 && ReadWholeSectors(sector + lostSectors - 1, dest + (lostSectors - 1) * b, b) == b) {
        --lostSectors;
    }
    std::memset(dest, 0, lostSectors * b);
    // The device counted the first and the last lost sector, whose reads
    // failed; those between were never tried.
    if (lostSectors > 2 && m_handle) m_handle->AddUnreadableSectors(lostSectors - 2);
    return lostSectors;
}

}  // namespace NORV
