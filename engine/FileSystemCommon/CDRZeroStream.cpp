/*
 * Implements a stream whose every read yields zeros, with a size callers may set; CreateZeroStream
 * builds one inside the guard, with null as the result on failure.
 */
#include "FileSystemCommon/CDRZeroStream.h"

#include <cstring>

#include "TarskBased/TarskGuard.h"

namespace NORV {

bool CDRZeroStream::SetSize(long long size)
{
    if (size < 0) return false;
    m_size = size;
    return true;
}

int CDRZeroStream::Read(long long, void* buffer, unsigned int length)
{
    if (!buffer) return -1;
    std::memset(buffer, 0, length);
    return 0;
}

IDRFileStream* CreateZeroStream(long long size)
{
    return TarskBased::Guarded(TARSK_HERE, static_cast<IDRFileStream*>(nullptr),
                               [&]() -> IDRFileStream* { return new CDRZeroStream(size); });
}

}  // namespace NORV
