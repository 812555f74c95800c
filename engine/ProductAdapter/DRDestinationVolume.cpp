#include "ProductAdapter/DRDestinationVolume.h"

#include <unistd.h>

#include <atomic>
#include <climits>

#include "Common/CDRRefPtr.h"
#include "Scaner/IDRFileHandle.h"
#include "devicemac/norv_mac_common.h"

namespace NORV {

namespace {

// The path is opened once and all is asked of that descriptor: a folder the
// recovery holds open is named "/proc/self/fd/N", which opens that very
// folder however it was renamed since.
bool DescribeOnMachine(const char* path, tagDestinationVolume& out)
{
    const int fd = diskarb::OpenNearestExisting(path);
    out.storage = diskarb::CStorageTracer().OfFolder(fd);
    out.described = fd >= 0 && GetDeviceInfoOfFolder(fd, out.volumeId, out.mediaId, out.deviceId, &out.fileSystem);
    if (fd >= 0) ::close(fd);
    return out.described || out.storage.kind != diskarb::eStorageKind::kUnknown;
}

std::atomic<DRDestinationDescriber> g_describer{&DescribeOnMachine};

}  // namespace

void SetDestinationDescriber(DRDestinationDescriber describer)
{
    g_describer.store(describer ? describer : &DescribeOnMachine);
}

bool DescribeDestination(const char* path, tagDestinationVolume& out) { return path && g_describer.load()(path, out); }

diskarb::StorageTrace TraceOpenDevice(int fd, unsigned long long startBytes, unsigned long long lengthBytes)
{
    return diskarb::CStorageTracer().OfOpenNode(fd, startBytes, lengthBytes);
}

diskarb::StorageTrace TraceHandleRange(IDRFileHandle* handle, unsigned long long startBytes,
                                       unsigned long long lengthBytes)
{
    const CDRRefPtr<IDRRealFileHandle> holder =
        handle ? CDRRefPtr<IDRRealFileHandle>::Adopt(handle->GetHandle()) : CDRRefPtr<IDRRealFileHandle>();
    const long long fd = holder ? holder->GetHandle() : -1;
    if (fd < 0 || fd > INT_MAX) return diskarb::StorageTrace();
    // The handle reads engine offsets less its base offset from its node.
    const long long base = handle->GetBaseOffset();
    const unsigned long long baseBytes = base > 0 ? static_cast<unsigned long long>(base) : 0;
    const unsigned long long start = startBytes > baseBytes ? startBytes - baseBytes : 0;
    return TraceOpenDevice(static_cast<int>(fd), start, lengthBytes);
}

}  // namespace NORV
