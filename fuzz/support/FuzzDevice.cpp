#include "FuzzDevice.h"

#include <utility>

#include "MemoryDevice.h"

NORV::CDRRefPtr<CMemoryFileHandle> MakeFuzzDevice(std::vector<uint8_t> bytes)
{
    return CMemoryFileHandle::Make(std::move(bytes), 512);
}

NORV::CDRRefPtr<NORV::IDRDevice> MakeFuzzVolume(std::vector<uint8_t> bytes)
{
    const uint64_t sizeBytes = bytes.size();
    return MakeMemoryDevice(MakeFuzzDevice(std::move(bytes)), sizeBytes);
}
