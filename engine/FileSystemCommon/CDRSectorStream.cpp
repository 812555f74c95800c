/*
 * Serves a contiguous span of device sectors as a stream. A read goes through the temp buffer when
 * one is set, and the buffer refills through DeviceFiller; otherwise the read goes straight to the
 * sector reader at the stream's start sector. ReadDevice records where each device read began, so
 * a buffer sized later starts filling from there.
 */
#include "FileSystemCommon/CDRSectorStream.h"

#include "TarskBased/TarskGuard.h"

namespace NORV {

CDRSectorStream::CDRSectorStream(IDRUnknown* device, long long startSector, long long sectorCount, int bytesPerSector)
    : m_reader(device, bytesPerSector),
      m_size(CDRSectorReader::SizeOf(sectorCount > 0 ? static_cast<uint64_t>(sectorCount) : 0,
                                     m_reader.GetBytesPerSector())),
      m_startSector(startSector)
{
}

bool CDRSectorStream::SetSize(long long size)
{
    if (size < 0) return false;
    m_size = size;
    return true;
}

bool CDRSectorStream::ReadDevice(uint64_t offset, uint8_t* dest, uint64_t length)
{
    m_curOffset = offset;
    return m_reader.Read(static_cast<uint64_t>(m_startSector), offset, dest, length);
}

CDRTmpBuffer::Filler CDRSectorStream::DeviceFiller()
{
    return [this](uint64_t offset, uint8_t* dest, uint64_t length) { return ReadDevice(offset, dest, length); };
}

void CDRSectorStream::DropTmpBuffer()
{
    // Readers without a temp buffer change nothing they share.
    if (m_tmpBuffer.GetSize() > 0) m_tmpBuffer.Release();
    m_curOffset = 0;
}

int CDRSectorStream::Read(long long offset, void* buffer, unsigned int length)
{
    const bool cached = m_tmpBuffer.GetSize() > 0;
    // Without a temp buffer, a zero-length read at or past the end is refused. With a buffer, a
    // zero-length read that passes the bounds check answers 0 without touching the device.
    if (!buffer || !InBounds(offset, length, m_size) || (length == 0 && !cached && offset >= m_size)) {
        DropTmpBuffer();
        return -1;
    }
    if (length == 0) return 0;
    uint8_t* dest = static_cast<uint8_t*>(buffer);
    const uint64_t from = static_cast<uint64_t>(offset);
    const bool ok = cached ? m_tmpBuffer.Read(from, dest, length, static_cast<uint64_t>(m_size),
                                              m_reader.GetBytesPerSector(), DeviceFiller())
                           : ReadDevice(from, dest, length);
    // For example, with a size of 4096, a read of 512 bytes at 3584 ends exactly at the end and
    // releases the buffer.
    if (!ok || offset + static_cast<long long>(length) == m_size) DropTmpBuffer();
    return ok ? 0 : -1;
}

bool CDRSectorStream::SetTmpBufferSize(int bytes)
{
    // m_curOffset is loaded once, so the first fill starts from a single position even while other
    // threads read.
    return m_tmpBuffer.Resize(bytes, 512, m_curOffset.load(), static_cast<uint64_t>(m_size), DeviceFiller());
}

long long CDRSectorStream::GetSector(long long offset)
{
    if (offset < 0 || m_startSector < 0) return -1;
    // For example, start 2048 with 512-byte sectors and offset 1500 passes stream sector 2,
    // together with 2048, to SectorOrNone.
    return SectorOrNone(static_cast<uint64_t>(m_startSector),
                        static_cast<uint64_t>(offset) / m_reader.GetBytesPerSector());
}

IDRFileStream* CreateSectorStream(IDRUnknown* device, long long startSector, long long sectorCount, int bytesPerSector)
{
    // The construction runs inside the guard, with null handed to it as the fallback result.
    return TarskBased::Guarded(TARSK_HERE, static_cast<IDRFileStream*>(nullptr), [&]() -> IDRFileStream* {
        return new CDRSectorStream(device, startSector, sectorCount, bytesPerSector);
    });
}

}  // namespace NORV
