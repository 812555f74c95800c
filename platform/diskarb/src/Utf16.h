// Text stored on disk as UTF-16LE (GPT names, exFAT and NTFS labels).
#pragma once

#include <string>

#include "ByteSpan.h"

namespace diskarb {

// UTF-8 of the units in bytes up to the first zero unit; a unit left without
// its surrogate partner becomes U+FFFD.
std::string Utf16LeToUtf8(ByteSpan bytes);

}  // namespace diskarb
