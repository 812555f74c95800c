/*
 * Builds the tagCopiedBytes record a copy of these bytes would leave: the first
 * SignatureHeadBytes() bytes, the full count, and whether every byte is zero.
 */
#include "CopiedBytes.h"

#include <algorithm>

#include "ProductAdapter/DRSignatureCheck.h"

NORV::tagCopiedBytes CopiedOf(const std::string& bytes)
{
    NORV::tagCopiedBytes copied(NORV::SignatureHeadBytes());
    copied.head.assign(bytes.begin(), bytes.begin() + static_cast<long>(std::min(bytes.size(), copied.headBytes)));
    copied.count = bytes.size();
    copied.allZero = std::all_of(bytes.begin(), bytes.end(), [](char b) { return b == 0; });
    return copied;
}
