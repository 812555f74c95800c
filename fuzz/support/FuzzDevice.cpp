/*
 * Turns fuzz bytes into an in-memory device with 512-byte sectors, in three layers. The first is
 * the bare handle, the second wraps that handle as a device of the buffer's byte size, and the
 * third adds a one-cylinder geometry to that device's information store.
 */
#include "FuzzDevice.h"

#include <utility>

#include "DataRecoveryCommon/DRInformationIds.h"
#include "MemoryDevice.h"
#include "Scaner/IDRFileHandle.h"

std::vector<uint8_t> WholeSectors(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> bytes(data, data + size);
    // Rounds up to a multiple of 512, so 1000 bytes become 1024, with the last 24 zero, and 0
    // stays 0.
    bytes.resize((size + 511) / 512 * 512);
    return bytes;
}

NORV::CDRRefPtr<CMemoryFileHandle> MakeFuzzDevice(std::vector<uint8_t> bytes)
{
    return CMemoryFileHandle::Make(std::move(bytes), 512);
}

NORV::CDRRefPtr<NORV::IDRDevice> MakeFuzzVolume(std::vector<uint8_t> bytes)
{
    // The size is read before the bytes are moved into the handle.
    const uint64_t sizeBytes = bytes.size();
    return MakeMemoryDevice(MakeFuzzDevice(std::move(bytes)), sizeBytes);
}

NORV::CDRRefPtr<NORV::IDRDevice> MakeFuzzDisk(std::vector<uint8_t> bytes)
{
    NORV::CDRRefPtr<NORV::IDRDevice> device = MakeFuzzVolume(std::move(bytes));
    NORV::IDRInformation* store = device ? device->GetDeviceInfo() : nullptr;
    // A missing device or information store gives null rather than a disk without geometry.
    if (!store) return nullptr;
    store->AddNode(NORV::kDeviceInfoCylinders, 1LL);
    store->AddNode(NORV::kDeviceInfoHeads, static_cast<long long>(NORV::kDefaultHeads));
    store->AddNode(NORV::kDeviceInfoSectorsPerTrack, static_cast<long long>(NORV::kDefaultSectorsPerTrack));
    return device;
}
