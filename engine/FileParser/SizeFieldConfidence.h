// The confidence contract of a format whose header holds the file's size:
// a caller that expects another size is told the header's and answered 1.
#pragma once

#include "FileParser/IDRFileParser.h"

namespace NORV {

inline int SizeFieldConfidence(long long& size, unsigned long long headerSize, int confidence)
{
    if (size <= 0 || static_cast<unsigned long long>(size) == headerSize) return confidence;
    size = static_cast<long long>(headerSize);
    return PARSER_CONFIDENCE_LOWEST;
}

}  // namespace NORV
