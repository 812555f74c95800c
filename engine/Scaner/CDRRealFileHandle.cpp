/*
 * Wraps one device descriptor. It closes the descriptor on destruction and forwards reads to
 * blockio, which takes the descriptor as an int.
 */
#include "Scaner/CDRRealFileHandle.h"

#include <cerrno>
#include <climits>

#include "TarskBased/TarskFile.h"
#include "TarskBased/TarskGuard.h"

namespace NORV {

CDRRealFileHandle::~CDRRealFileHandle()
{
    // Resetting to -1 keeps the "none" marker that ReadAt and ReadPastCaches test.
    if (m_llHandle >= 0) TarskBased::file_close(m_llHandle);
    m_llHandle = -1;
}

blockio::ReadResult CDRRealFileHandle::ReadAt(void* buffer, size_t length, uint64_t offset)
{
    // Negative descriptors, and descriptors too large for blockio's int, fail with zero bytes and
    // EBADF instead of being truncated.
    if (m_llHandle < 0 || m_llHandle > INT_MAX) return blockio::ReadResult{0, EBADF};
    return blockio::ReadFully(static_cast<int>(m_llHandle), buffer, length, offset);
}

blockio::ReadResult CDRRealFileHandle::ReadPastCaches(void* buffer, size_t length, uint64_t offset)
{
    if (m_llHandle < 0 || m_llHandle > INT_MAX) return blockio::ReadResult{0, EBADF};
    return blockio::ReadPastCaches(static_cast<int>(m_llHandle), buffer, length, offset);
}

void* CDRRealFileHandle::GetInterface(const char* name)
{
    IDRRealFileHandle* main = this;
    // Each listed interface name resolves to this same object.
    return FindInterface(name, static_cast<CDRReference*>(this), main, {{kIDRRealFileHandleInterface, main}});
}

IDRRealFileHandle* CreateRealFileHandle(long long descriptor)
{
    // The fallback null comes back when allocation fails; on success the new handle is returned
    // with its initial reference.
    return TarskBased::Guarded(TARSK_HERE, static_cast<IDRRealFileHandle*>(nullptr),
                               [&]() -> IDRRealFileHandle* { return new CDRRealFileHandle(descriptor); });
}

}  // namespace NORV
