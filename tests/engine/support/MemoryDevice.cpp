#include "MemoryDevice.h"

#include <cstring>
#include <utility>

#include "DataRecoveryCommon/DRInformationIds.h"
#include "MemoryFileHandle.h"

NORV::CDRRefPtr<NORV::IDRDevice> MakeMemoryDevice(std::vector<uint8_t> bytes, unsigned int bytesPerSector)
{
    using namespace NORV;
    CDRRefPtr<IDRDevice> device = CDRRefPtr<IDRDevice>::Adopt(CreateDevice("memory", kOpenImageFile));
    if (!device) return device;
    tagDevice_Information record;
    std::memset(&record, 0, sizeof(record));
    record.openMode = kOpenImageFile;
    record.heads = 255;
    record.sectorsPerTrack = 63;
    record.bytesPerSector = bytesPerSector;
    record.size = static_cast<int64_t>(bytes.size());
    IDRInformation& store = *device->GetDeviceInfo();
    store.SetCustomInfo(&record, sizeof(record));
    store.AddNode(kDeviceInfoBytesPerSector, static_cast<long long>(bytesPerSector));
    store.AddNode(kDeviceInfoSizeBytes, static_cast<long long>(bytes.size()));
    CDRRefPtr<CMemoryFileHandle> handle = CMemoryFileHandle::Make(std::move(bytes), bytesPerSector);
    device->SetFileHandle(static_cast<IDRFileHandle*>(handle.Get()));
    return device;
}
