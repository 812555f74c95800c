// Byte arrays of the engine's readers and stores.
#pragma once

#include <memory>

namespace NORV {

using DRByteBuffer = std::unique_ptr<unsigned char[]>;

// `size` uninitialised bytes; null for a size of 0 or less, and null with the
// failure in the calling thread's exception record when memory runs out.
DRByteBuffer CreateByteBuffer(int size) noexcept;

}  // namespace NORV
