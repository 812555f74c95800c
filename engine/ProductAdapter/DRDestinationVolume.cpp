#include "ProductAdapter/DRDestinationVolume.h"

#include <atomic>

#include "devicemac/norv_mac_common.h"

namespace NORV {

namespace {

bool DescribeOnMachine(const char* path, tagDestinationVolume& out)
{
    out.storage = diskarb::CStorageTracer().OfPath(path);
    out.described = GetDeviceInfoFromVolumePath(path, nullptr, nullptr, out.volumeId, out.mediaId, out.deviceId,
                                                &out.fileSystem);
    return out.described || out.storage.kind != diskarb::eStorageKind::kUnknown;
}

std::atomic<DRDestinationDescriber> g_describer{&DescribeOnMachine};

}  // namespace

void SetDestinationDescriber(DRDestinationDescriber describer)
{
    g_describer.store(describer ? describer : &DescribeOnMachine);
}

bool DescribeDestination(const char* path, tagDestinationVolume& out)
{
    return path && g_describer.load()(path, out);
}

diskarb::StorageTrace TraceOpenDevice(int fd, unsigned long long startBytes, unsigned long long lengthBytes)
{
    return diskarb::CStorageTracer().OfOpenNode(fd, startBytes, lengthBytes);
}

}  // namespace NORV
