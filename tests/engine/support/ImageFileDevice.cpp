/*
 * Builds devices of the image-file kind for tests. MakeImageFileDevice opens the file, takes its
 * size from fstat and binds a new file handle to the descriptor with that size. It then hands the
 * handle to MakeImageDevice. That function creates the device, fills its information store with a
 * device record and with sector-size and size nodes, and attaches the handle.
 */
#include "ImageFileDevice.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "DataRecoveryCommon/DRInformationIds.h"

NORV::CDRRefPtr<NORV::IDRDevice> MakeImageFileDevice(const std::string& path, unsigned int bytesPerSector)
{
    using namespace NORV;
    struct stat info;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // Each failure, whether open, fstat or handle creation, returns null rather than a partly
    // built device.
    if (fd < 0) return nullptr;
    CDRRefPtr<IDRRealFileHandle> holder = CDRRefPtr<IDRRealFileHandle>::Adopt(CreateRealFileHandle(fd));
    if (::fstat(fd, &info) != 0) return nullptr;
    CDRRefPtr<IDRFileHandle> handle = CDRRefPtr<IDRFileHandle>::Adopt(CreateFileHandle(path.c_str()));
    if (!handle) return nullptr;
    NORV_DEVICE_INFORMATION geometry;
    geometry.bytesPerSector = bytesPerSector;
    // The geometry and the handle's size both take the file's size, so sparse images report their
    // full length.
    geometry.size = static_cast<unsigned long long>(info.st_size);
    handle->SetHandle(holder.Get(), &geometry, sizeof(geometry));
    handle->SetSize(static_cast<long long>(info.st_size));
    return MakeImageDevice(path, *handle, bytesPerSector, static_cast<uint64_t>(info.st_size));
}

NORV::CDRRefPtr<NORV::IDRDevice> MakeImageDevice(const std::string& name, NORV::IDRFileHandle& handle,
                                                 unsigned int bytesPerSector, uint64_t sizeBytes)
{
    using namespace NORV;
    CDRRefPtr<IDRDevice> device = CDRRefPtr<IDRDevice>::Adopt(CreateDevice(name.c_str(), kOpenImageFile));
    if (!device) return device;
    tagDevice_Information record;
    // Zeroing first leaves every record field this code does not set at zero.
    std::memset(&record, 0, sizeof(record));
    record.openMode = kOpenImageFile;
    // The heads and sectors per track are fixed values here, whatever the size of the image.
    record.heads = 255;
    record.sectorsPerTrack = 63;
    record.bytesPerSector = bytesPerSector;
    record.size = static_cast<int64_t>(sizeBytes);
    IDRInformation& store = *device->GetDeviceInfo();
    // The record goes into the store whole, and the sector size and byte size are also added as
    // separate nodes with the same values.
    store.SetCustomInfo(&record, sizeof(record));
    store.AddNode(kDeviceInfoBytesPerSector, static_cast<long long>(bytesPerSector));
    store.AddNode(kDeviceInfoSizeBytes, static_cast<long long>(sizeBytes));
    device->SetFileHandle(&handle);
    return device;
}
