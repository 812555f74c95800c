#include "ProductAdapter/DRZeroedCopy.h"

#include <algorithm>

#include "ProductAdapter/DRSignatureCheck.h"

namespace NORV {

namespace {

// The smallest sector a device has: a head that starts later was written
// over by whatever zeroed the first one.
constexpr size_t kFirstSectorBytes = 512;

bool AllZero(const unsigned char* bytes, size_t length)
{
    return std::all_of(bytes, bytes + length, [](unsigned char b) { return b == 0; });
}

}  // namespace

bool HoldsNothing(const tagCopiedBytes& copied, unsigned long long fileBytes)
{
    return fileBytes > 0 && copied.count > 0 && copied.allZero;
}

bool HoldsNothing(const unsigned char* bytes, size_t length) { return bytes && length > 0 && AllZero(bytes, length); }

bool HeadZeroed(const tagCopiedBytes& copied, const std::string& name)
{
    const size_t sector = std::min(copied.head.size(), kFirstSectorBytes);
    if (copied.allZero || sector == 0 || !AllZero(copied.head.data(), sector)) return false;
    return SignatureRequired(name) && CheckNamedSignature(copied.head, name) == eSignature::kGone;
}

}  // namespace NORV
