#include "ImageDiskScan.h"

#include <chrono>
#include <memory>
#include <thread>

#include "Common/CDRPartition.h"
#include "DiskImageTools.h"

using namespace NORV;

namespace {

constexpr uint64_t kMiB = 1024 * 1024;
constexpr uint64_t kVolumeStartSector = 2048;

}  // namespace

bool MakeDiskAroundVolume(const std::string& disk, const std::string& volume, const std::string& type)
{
    return MakeSparseFile(disk, 48 * kMiB) &&
           PartitionImage(disk, "label: dos\nstart=2048, size=81920, type=" + type + "\n") &&
           SpliceFile(volume, disk, kVolumeStartSector * 512);
}

diskarb::DiskCatalogSource CatalogOfImages(CTestFolder& folder, const std::vector<std::string>& images)
{
    diskarb::CatalogRoots roots;
    roots.images = images;
    roots.sysfs = folder.File("sys");
    roots.dev = folder.File("dev");
    roots.udevData = folder.File("udev");
    roots.mountInfo = folder.File("mountinfo");
    return [roots] { return std::make_shared<diskarb::CDiskCatalog>(roots); };
}

bool ScanVolumeOfDisk(CDRProductAdapter& adapter, tagRecordingViews& views)
{
    CDRRefPtr<IDRTaskCtrl> listing = CDRRefPtr<IDRTaskCtrl>::Adopt(adapter.StartTask(nullptr, 0, kTaskDevice));
    if (!listing) return false;
    for (int i = 0; i < 2000 && adapter.GetDeviceTask().GetDeviceNum() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    CDRRefPtr<IDRDevice> device = CDRRefPtr<IDRDevice>::Adopt(adapter.GetDeviceFromIndex(0, false));
    if (!device) return false;
    int volumeIndex = -1;
    for (int i = 0; i < device->GetPartitionCount(); ++i) {
        tagPartition_Information info{};
        CDRPartition(device->GetPartitionByIndex(i)).GetPartitionInformation(&info);
        if (info.startOffset == kVolumeStartSector * 512) volumeIndex = i;
    }
    if (volumeIndex < 0) return false;
    CDRRefPtr<IDRTaskCtrl> scan = StartTestScan(adapter, device.Get(), views, static_cast<uint32_t>(volumeIndex), 0);
    if (!scan) return false;
    scan->StartTask();
    return WaitForRebuild(adapter) && scan->GetState() == kTaskFinished;
}
