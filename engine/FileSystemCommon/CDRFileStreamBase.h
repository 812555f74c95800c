// What every read stream shares: reference counting, the interface names it
// answers and the bounds check of a read.
#pragma once

#include "Common/CDRReference.h"
#include "FileSystemCommon/IDRFileStream.h"

namespace NORV {

class CDRFileStreamBase : public IDRFileStream, public CDRReference {
public:
    // "IDRReferenceInterface", "IDRUnknownInterface" and "IDRFileStreamInterface".
    void* GetInterface(const char* name) override;

protected:
    // True when [offset, offset + length) lies inside [0, size); written so
    // that no sum can wrap.
    static bool InBounds(long long offset, unsigned long long length, long long size);
};

}  // namespace NORV
