/*
 * Serves reads from a byte array the stream owns, either copied in by one constructor or handed
 * over by the other. The size is fixed at construction; SetSize and SetTmpBufferSize accept any
 * value and change nothing.
 */
#include "FileSystemCommon/CDRBufferIndexStream.h"

#include <cstring>
#include <new>

#include "TarskBased/BaseException.h"
#include "TarskBased/TarskErrors.h"
#include "TarskBased/TarskGuard.h"

namespace NORV {

// A negative length becomes size 0. With null data or size 0 no buffer is allocated, so every read
// fails.
CDRBufferIndexStream::CDRBufferIndexStream(const void* data, long long length) : m_size(length > 0 ? length : 0)
{
    if (!data || m_size == 0) return;
    m_data.reset(new (std::nothrow) unsigned char[static_cast<size_t>(m_size)]);
    if (m_data) std::memcpy(m_data.get(), data, static_cast<size_t>(m_size));
}

CDRBufferIndexStream::CDRBufferIndexStream(std::unique_ptr<unsigned char[]> data, long long length)
    : m_data(std::move(data)), m_size(length > 0 ? length : 0)
{
}

bool CDRBufferIndexStream::SetSize(long long) { return true; }

int CDRBufferIndexStream::Read(long long offset, void* buffer, unsigned int length)
{
    // A read fails when there is no buffer (for example, the copy could not be allocated) or when
    // InBounds rejects the range.
    if (!buffer || !m_data || !InBounds(offset, length, m_size)) return -1;
    std::memcpy(buffer, m_data.get() + offset, length);
    return 0;
}

bool CDRBufferIndexStream::SetTmpBufferSize(int) { return true; }

int CDRBufferIndexStream::GetTmpBufferSize()
{
    return static_cast<int>(static_cast<uint32_t>(static_cast<uint64_t>(m_size)));
}

IDRFileStream* CreateBufferIndexStream(const void* data, long long length)
{
    return TarskBased::Guarded(TARSK_HERE, static_cast<IDRFileStream*>(nullptr), [&]() -> IDRFileStream* {
        // Null data with a positive length is raised as an error, and the guard turns it into a
        // null result. Null data with length 0 makes an empty stream.
        if (!data && length > 0) TARSK_THROW(TarskBased::kErrBadPointer, "Bad pointer");
        return new CDRBufferIndexStream(data, length);
    });
}

}  // namespace NORV
