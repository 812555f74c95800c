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
    if (bytesPerSector <= 0) {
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
        TARSK_THROW(TarskBased::kErrGeneral, ("stream of " + std::to_string(sectors) + " sectors is too large").c_str());
    }
    return static_cast<long long>(bytes);
}

bool CDRSectorReader::Read(uint64_t firstSector, uint64_t offset, uint8_t* dest, uint64_t length)
{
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

void CDRSectorReader::ReadSectors(uint64_t sector, uint8_t* dest, uint64_t bytes)
{
    uint64_t deviceOffset = 0;
    int delivered = -1;
    if (m_handle && !__builtin_mul_overflow(sector, m_bytesPerSector, &deviceOffset) &&
        deviceOffset <= static_cast<uint64_t>(INT64_MAX) - bytes) {
        delivered = m_handle->Read(static_cast<long long>(deviceOffset), dest, static_cast<unsigned int>(bytes));
    }
    const uint64_t good = delivered > 0 ? std::min<uint64_t>(static_cast<uint64_t>(delivered), bytes) : 0;
    if (good < bytes) std::memset(dest + good, 0, bytes - good);
}

}  // namespace NORV
