#include "FuzzDevice.h"

#include <utility>

NORV::CDRRefPtr<CMemoryFileHandle> MakeFuzzDevice(std::vector<uint8_t> bytes)
{
    return CMemoryFileHandle::Make(std::move(bytes), 512);
}
