/*
 * Each operation passes straight to a velmora_file call on the held descriptor. Seek, Write and
 * SetSize clear the end-of-file flag before they act, and Read hands the flag to the read call.
 */
#include "CVelmoraHandleStream.h"

#include "VelmoraFileUtil.h"

namespace VelmoraBased {

bool CVelmoraHandleStream::SetSize(long long size)
{
    m_eof = false;
    if (velmora_file_seek(m_fd, size, kVelmoraSeekBegin) < 0) return false;
    const bool cut = velmora_file_set_current_end(m_fd);
    // The rewind runs whatever the cut returned, so the position is 0 after a successful cut and
    // after a failed one.
    velmora_file_seek(m_fd, 0, kVelmoraSeekBegin);
    return cut;
}

int CVelmoraHandleStream::Read(void* buffer, unsigned size) { return velmora_file_read(m_fd, buffer, size, &m_eof); }

int CVelmoraHandleStream::Write(const void* data, unsigned length)
{
    m_eof = false;
    return velmora_file_write(m_fd, data, length);
}

long long CVelmoraHandleStream::Seek(long long offset, VelmoraSeekOrigin origin)
{
    m_eof = false;
    return velmora_file_seek(m_fd, offset, origin);
}

}  // namespace VelmoraBased
