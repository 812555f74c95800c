/*
 * Reads device sectors as one stream, given either as a range read from one start sector or as a
 * run list. For a run list, a prefix table of the stream sectors before each run lets a binary
 * search map an offset to its run. Read, SetSize, SetTmpBufferSize and GetTmpBufferSize take the
 * stream lock, while GetSize and GetSector read the atomic size without it. A read goes through
 * the temp buffer when one is set, filled through DeviceFiller; otherwise it goes straight to
 * ReadDevice, which records the offset that a later first buffer fills from.
 */
#include "FileSystemCommon/CDRSectorStreamEx.h"

#include <algorithm>
#include <cstring>

#include "TarskBased/TarskGuard.h"
#include "TarskBased/XMutex.h"

namespace NORV {

namespace {

bool IsRange(const tagSECTOR_OR_CLUSER_NODE* runs, long long count)
{
    // For example, {100, 0} and {164, 0} form a range of 64 sectors, from 100 to 163.
    return count == 2 && runs[0].sectorCount == 0 && runs[1].sectorCount == 0 &&
           runs[1].startSector > runs[0].startSector;
}

}  // namespace

CDRSectorStreamEx::CDRSectorStreamEx(IDRUnknown* device, const tagSECTOR_OR_CLUSER_NODE* runs, long long count)
    : m_reader(device, CDRSectorReader::QueryBytesPerSector(device)), m_pStreamLock(init_critical(), delete_critical)
{
    TARSK_CHECK(m_pStreamLock);
    const uint64_t b = m_reader.GetBytesPerSector();
    if (!runs || count < 1) return;
    if (IsRange(runs, count)) {
        m_isRange = true;
        m_rangeStartSector = runs[0].startSector;
        // With those starts and 512-byte sectors, the size is 64 sectors, which is 32768 bytes.
        m_size = CDRSectorReader::SizeOf(runs[1].startSector - m_rangeStartSector, b);
        return;
    }
    m_runs.assign(runs, runs + count);
    m_runFirstStreamSectors.reserve(m_runs.size());
    uint64_t sectors = 0;
    for (const tagSECTOR_OR_CLUSER_NODE& run : m_runs) {
        // Each entry sums the sector counts of the runs before it. For example, runs {500, 8},
        // {900, 4}, {40, 16} give entries 0, 8, 12 and a size of 28 sectors.
        m_runFirstStreamSectors.push_back(sectors);
        if (__builtin_add_overflow(sectors, run.sectorCount, &sectors)) sectors = UINT64_MAX;  // SizeOf refuses it
    }
    m_size = CDRSectorReader::SizeOf(sectors, b);
}

bool CDRSectorStreamEx::SetSize(long long size)
{
    CCriticalAutoLock lock(m_pStreamLock.get());
    if (size < 0) return false;
    m_size = size;
    return true;
}

long long CDRSectorStreamEx::FindRun(uint64_t streamSector) const
{
    // Runs of 0 sectors share their first stream sector with the next run;
    // the last run that starts at or before the sector is the one that holds it.
    auto it = std::upper_bound(m_runFirstStreamSectors.begin(), m_runFirstStreamSectors.end(), streamSector);
    // Because the first entry is always 0, this branch is taken only when there are no runs.
    if (it == m_runFirstStreamSectors.begin()) return -1;
    const size_t index = static_cast<size_t>(it - m_runFirstStreamSectors.begin()) - 1;
    // With entries 0, 8, 12 and a last run of 16 sectors, sector 30 lands in run 2 at 18 and gives
    // -1. A run of 0 sectors is never answered.
    if (streamSector - m_runFirstStreamSectors[index] >= m_runs[index].sectorCount) return -1;
    return static_cast<long long>(index);
}

bool CDRSectorStreamEx::ReadRuns(uint64_t offset, uint8_t* dest, uint64_t length)
{
    const uint64_t b = m_reader.GetBytesPerSector();
    // An offset that no run holds fails the whole read. The zero fill below covers only a tail
    // that comes after a run was found.
    const long long first = FindRun(offset / b);
    if (first < 0) return false;
    m_curOffset = offset;
    for (size_t i = static_cast<size_t>(first); i < m_runs.size() && length > 0; ++i) {
        // Only the first pass can have a nonzero position in its run, because later passes begin
        // at their run's first stream sector. For example, offset 4608 with 512-byte sectors lies
        // in run 1 at 512 bytes.
        const uint64_t inRun = offset - m_runFirstStreamSectors[i] * b;
        const uint64_t served = std::min(m_runs[i].sectorCount * b - inRun, length);
        // The reader takes a byte offset counted from the run's first device sector, so a piece
        // need not begin on a sector boundary. A run of 0 sectors serves nothing and is passed
        // over.
        if (!m_reader.Read(m_runs[i].startSector, inRun, dest, served)) return false;
        offset += served;
        dest += served;
        length -= served;
    }
    // Runs that end before the request (the size was raised) give zeros, never stale bytes.
    std::memset(dest, 0, length);
    return true;
}

bool CDRSectorStreamEx::ReadDevice(uint64_t offset, uint8_t* dest, uint64_t length)
{
    if (!m_isRange) return ReadRuns(offset, dest, length);
    m_curOffset = offset;
    // The range form reads at the stream offset directly from its first device sector.
    return m_reader.Read(m_rangeStartSector, offset, dest, length);
}

CDRTmpBuffer::Filler CDRSectorStreamEx::DeviceFiller()
{
    return [this](uint64_t offset, uint8_t* dest, uint64_t length) { return ReadDevice(offset, dest, length); };
}

int CDRSectorStreamEx::Read(long long offset, void* buffer, unsigned int length)
{
    CCriticalAutoLock lock(m_pStreamLock.get());
    const bool cached = m_tmpBuffer.GetSize() > 0;
    // One load of the atomic size serves both the bounds check and the end that the buffer fills
    // up to.
    const long long size = m_size;
    // Here a refused or failed read keeps the temp buffer, and reaching the end does not release
    // it.
    if (!buffer || !InBounds(offset, length, size) || (length == 0 && !cached && offset >= size)) return -1;
    if (length == 0) return 0;
    uint8_t* dest = static_cast<uint8_t*>(buffer);
    const uint64_t from = static_cast<uint64_t>(offset);
    const bool ok = cached ? m_tmpBuffer.Read(from, dest, length, static_cast<uint64_t>(size),
                                              m_reader.GetBytesPerSector(), DeviceFiller())
                           : ReadDevice(from, dest, length);
    return ok ? 0 : -1;
}

bool CDRSectorStreamEx::SetTmpBufferSize(int bytes)
{
    CCriticalAutoLock lock(m_pStreamLock.get());
    // m_curOffset is written only inside calls that hold this lock, so a plain field is enough
    // here.
    return m_tmpBuffer.Resize(bytes, 512, m_curOffset, static_cast<uint64_t>(m_size), DeviceFiller());
}

int CDRSectorStreamEx::GetTmpBufferSize()
{
    CCriticalAutoLock lock(m_pStreamLock.get());
    return m_tmpBuffer.GetSize();
}

long long CDRSectorStreamEx::GetSector(long long offset)
{
    // This method runs without the lock, so it bounds the offset by the atomic size. Offsets at or
    // past the size have no sector.
    if (offset < 0 || offset >= m_size) return -1;
    const uint64_t streamSector = static_cast<uint64_t>(offset) / m_reader.GetBytesPerSector();
    if (m_isRange) return SectorOrNone(m_rangeStartSector, streamSector);
    const long long run = FindRun(streamSector);
    if (run < 0) return -1;
    // For example, runs {500, 8}, {900, 4} and offset 4608 with 512-byte sectors give stream
    // sector 9. That sector is in run 1 at 1, so SectorOrNone gets 900 and 1.
    return SectorOrNone(m_runs[run].startSector, streamSector - m_runFirstStreamSectors[run]);
}

IDRFileStream* CreateSectorStreamEx(IDRUnknown* device, const tagSECTOR_OR_CLUSER_NODE* runs, long long count)
{
    // A size too large makes the constructor throw inside the guard, which is given null as the
    // fallback.
    return TarskBased::Guarded(TARSK_HERE, static_cast<IDRFileStream*>(nullptr),
                               [&]() -> IDRFileStream* { return new CDRSectorStreamEx(device, runs, count); });
}

}  // namespace NORV
