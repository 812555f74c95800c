/*
 * Shared base of read streams: answers interface lookups and offers bounds and sector checks that
 * cannot overflow.
 */
#include "FileSystemCommon/CDRFileStreamBase.h"

#include <cstdint>

namespace NORV {

void* CDRFileStreamBase::GetInterface(const char* name)
{
    IDRFileStream* main = this;
    IDRStreamDamage* damage = this;
    return FindInterface(name, static_cast<CDRReference*>(this), main,
                         {{kIDRFileStreamInterface, main}, {kIDRStreamDamageInterface, damage}});
}

bool CDRFileStreamBase::InBounds(long long offset, unsigned long long length, long long size)
{
    // Checking offset against size first keeps size - offset non-negative; e.g. size 100 and
    // offset 90 allow a length of up to 10.
    if (offset < 0 || size < 0 || offset > size) return false;
    return length <= static_cast<unsigned long long>(size - offset);
}

long long CDRFileStreamBase::SectorOrNone(uint64_t first, uint64_t add)
{
    uint64_t sector = 0;
    // A first of 2^63 - 1 plus add 1 does not wrap in 64 bits but exceeds INT64_MAX, so it also
    // gives -1.
    if (__builtin_add_overflow(first, add, &sector) || sector > static_cast<uint64_t>(INT64_MAX)) return -1;
    return static_cast<long long>(sector);
}

}  // namespace NORV
