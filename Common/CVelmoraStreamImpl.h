// What every stream shares: positions and sizes through Seek, and copying.
#pragma once

#include "IVelmoraStream.h"

namespace VelmoraBased {

class CVelmoraStreamImpl : public IVelmoraStream {
public:
    long long GetPosition() override;
    long long SetPosition(long long position) override;
    long long GetSize() override;
    // Not offered by the base: false.
    bool SetSize(long long size) override;
    long long CopyFrom(IVelmoraStream* source, long long count) override;
    bool IsStream() override { return false; }
    void Free() override { delete this; }
};

}  // namespace VelmoraBased
