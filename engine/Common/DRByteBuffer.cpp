/*
 * Allocates uninitialised byte buffers; a size of zero or less, or a failed allocation, gives
 * null.
 */
#include "Common/DRByteBuffer.h"

#include "TarskBased/TarskGuard.h"

namespace NORV {

DRByteBuffer CreateByteBuffer(int size) noexcept
{
    if (size <= 0) return nullptr;
    return TarskBased::Guarded(TARSK_HERE, DRByteBuffer(), [size] { return DRByteBuffer(new unsigned char[size]); });
}

}  // namespace NORV
