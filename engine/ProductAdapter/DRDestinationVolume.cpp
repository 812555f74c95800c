#include "ProductAdapter/DRDestinationVolume.h"

#include <atomic>

#include "devicemac/norv_mac_common.h"

namespace NORV {

namespace {

bool DescribeOnMachine(const char* path, tagDestinationVolume& out)
{
    return GetDeviceInfoFromVolumePath(path, nullptr, nullptr, out.volumeId, out.mediaId, out.deviceId,
                                       &out.fileSystem);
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

}  // namespace NORV
