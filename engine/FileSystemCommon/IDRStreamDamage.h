// What a read stream could not deliver although its reads succeeded: a piece
// that failed, or bytes past the end of the device (a truncated image), read
// as zeros so that later bytes keep their place. The
// recovery writer asks it to tell a damaged copy from a sound one. Device
// sectors that cannot be read are counted in the device's read record.
#pragma once

#include "DataRecoveryCommon/IDRUnknown.h"

namespace NORV {

class IDRStreamDamage : public IDRUnknown {
public:
    // Bytes read as zeros in place of a failed piece, summed over every read
    // so far (a byte read twice counts twice).
    virtual unsigned long long GetDamagedBytes() = 0;

protected:
    ~IDRStreamDamage() override = default;
};

}  // namespace NORV
