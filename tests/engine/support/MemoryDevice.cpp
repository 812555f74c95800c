/*
 * Wraps bytes, or a CMemoryFileHandle the test keeps, in an image-file device named "memory". The
 * byte overload builds the handle and goes through the handle overload.
 */
#include "MemoryDevice.h"

#include <utility>

#include "ImageFileDevice.h"

NORV::CDRRefPtr<NORV::IDRDevice> MakeMemoryDevice(std::vector<uint8_t> bytes, unsigned int bytesPerSector)
{
    // The size is taken before the bytes move into the handle.
    const uint64_t sizeBytes = bytes.size();
    return MakeMemoryDevice(CMemoryFileHandle::Make(std::move(bytes), bytesPerSector), sizeBytes, bytesPerSector);
}

NORV::CDRRefPtr<NORV::IDRDevice> MakeMemoryDevice(const NORV::CDRRefPtr<CMemoryFileHandle>& handle, uint64_t sizeBytes,
                                                  unsigned int bytesPerSector)
{
    if (!handle) return nullptr;
    return MakeImageDevice("memory", *handle, bytesPerSector, sizeBytes);
}
