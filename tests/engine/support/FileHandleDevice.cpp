#include "FileHandleDevice.h"

#include <fcntl.h>

#include <random>

#include "TarskBased/TarskErrors.h"
#include "vessgrid/vessgrid.h"

using namespace NORV;

std::vector<uint8_t> PatternBytes(size_t size)
{
    std::vector<uint8_t> bytes(size);
    std::mt19937 random(42);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
    return bytes;
}

const std::vector<uint8_t>& DeviceBytes()
{
    static const std::vector<uint8_t> bytes = PatternBytes(kDeviceBytes);
    return bytes;
}

int RecordedCode() { return GetTarskException()->GetExceptionCode(); }

CDRRefPtr<IDRFileHandle> BindFile(const std::string& path, unsigned int bytesPerSector)
{
    CDRRefPtr<IDRFileHandle> handle = CDRRefPtr<IDRFileHandle>::Adopt(CreateFileHandle(path.c_str()));
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    CDRRefPtr<IDRRealFileHandle> holder = CDRRefPtr<IDRRealFileHandle>::Adopt(CreateRealFileHandle(fd));
    NORV_DEVICE_INFORMATION geometry;
    geometry.bytesPerSector = bytesPerSector;
    handle->SetHandle(holder.Get(), &geometry, sizeof(geometry));
    handle->SetSize(static_cast<long long>(DeviceBytes().size()));
    return handle;
}
