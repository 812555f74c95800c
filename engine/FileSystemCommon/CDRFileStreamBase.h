// What every read stream shares: reference counting, the interface names it
// answers, its damage count (none unless a stream keeps one) and the bounds
// check of a read.
#pragma once

#include <cstdint>

#include "Common/CDRReference.h"
#include "FileSystemCommon/IDRFileStream.h"
#include "FileSystemCommon/IDRStreamDamage.h"

namespace NORV {

class CDRFileStreamBase : public IDRFileStream, public IDRStreamDamage, public CDRReference {
public:
    // "IDRReferenceInterface", "IDRUnknownInterface", "IDRFileStreamInterface"
    // and "IDRStreamDamageInterface".
    void* GetInterface(const char* name) override;
    unsigned long long GetDamagedBytes() override { return 0; }

protected:
    // True when [offset, offset + length) lies inside [0, size); written so
    // that no sum can wrap.
    static bool InBounds(long long offset, unsigned long long length, long long size);
    // GetSector's answer for sector first + add: -1 when that sum wraps or
    // has no signed form, as no device has such a sector.
    static long long SectorOrNone(uint64_t first, uint64_t add);
};

}  // namespace NORV
