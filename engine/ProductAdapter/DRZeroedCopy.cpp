#include "ProductAdapter/DRZeroedCopy.h"

#include <algorithm>

#include "ProductAdapter/DRSignatureCheck.h"

namespace NORV {

namespace {

// The smallest sector a device has: a head that starts later was written
// over by whatever zeroed the first one.
constexpr size_t kFirstSectorBytes = 512;

}  // namespace

bool HoldsNothing(const tagCopiedBytes& copied, unsigned long long fileBytes, const std::string& name)
{
    if (fileBytes == 0 || copied.count == 0) return false;
    if (copied.allZero) return true;
    const size_t sector = std::min(copied.head.size(), kFirstSectorBytes);
    const bool zeroHead =
        sector > 0 && std::all_of(copied.head.begin(), copied.head.begin() + static_cast<long>(sector),
                                  [](unsigned char b) { return b == 0; });
    return zeroHead && CheckNamedSignature(copied.head, name) == eSignature::kGone;
}

bool HoldsNothing(const unsigned char* bytes, size_t length, const std::string& name)
{
    if (!bytes || length == 0) return false;
    tagCopiedBytes copied(SignatureHeadBytes());
    copied.head.assign(bytes, bytes + std::min(length, copied.headBytes));
    copied.count = length;
    copied.allZero = std::all_of(bytes, bytes + length, [](unsigned char b) { return b == 0; });
    return HoldsNothing(copied, length, name);
}

}  // namespace NORV
