// The hash a scan keeps of the on-disk bytes it read for a file's record, so
// that a later read of the same place can tell whether they changed.
#pragma once

#include <cstddef>
#include <cstdint>

namespace NORV {

uint64_t HashRecordBytes(const uint8_t* bytes, size_t length);

}  // namespace NORV
