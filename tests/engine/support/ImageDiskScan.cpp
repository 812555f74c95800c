/*
 * Puts a volume image into a partitioned disk image and scans it through the product adapter.
 * MakeDiskAroundVolume writes the disk. MakeImageAdapter builds an adapter whose catalog lists
 * only the given images and waits until its device task lists one. StartVolumeScan finds the
 * partition that starts at kVolumeStartSector and starts its scan, and ScanVolumeOfDisk then waits
 * for the trees. The one sector constant ties the partition table that MakeDiskAroundVolume writes
 * to the partition that VolumeIndex looks for.
 */
#include "ImageDiskScan.h"

#include <chrono>
#include <memory>
#include <thread>

#include "Common/CDRPartition.h"
#include "DeviceManager/CDRDeviceManager.h"
#include "DiskImageTools.h"
#include "diskarb/DiskCatalog.h"

using namespace NORV;

namespace {

constexpr uint64_t kMiB = 1024 * 1024;
constexpr uint64_t kVolumeStartSector = 2048;

// The disks of a catalog that lists only these images.
diskarb::DiskCatalogSource CatalogOfImages(CTestFolder& folder, const std::vector<std::string>& images)
{
    const diskarb::CatalogRoots roots = ImageCatalogRoots(folder, images);
    // The lambda holds its own copy of roots, so it outlives this call and builds a fresh catalog
    // from the same roots each time it is called.
    return [roots] { return std::make_shared<diskarb::CDiskCatalog>(roots); };
}

// The index of the partition that starts where MakeDiskAroundVolume puts the volume, or -1.
int VolumeIndex(IDRDevice& device)
{
    int volumeIndex = -1;
    for (int i = 0; i < device.GetPartitionCount(); ++i) {
        tagPartition_Information info{};
        CDRPartition(device.GetPartitionByIndex(i)).GetPartitionInformation(&info);
        // startOffset is in bytes, 2048 * 512 = 1048576; with no break, the last matching
        // partition wins when several start there.
        if (info.startOffset == kVolumeStartSector * 512) volumeIndex = i;
    }
    return volumeIndex;
}

}  // namespace

std::string PatternFiller(size_t bytes, char seed)
{
    std::string text(bytes, '\0');
    // The bytes step by 3 from seed and repeat every 7 bytes: seed 'a' gives "adgjmps" over and
    // over.
    for (size_t i = 0; i < bytes; ++i) text[i] = static_cast<char>(seed + static_cast<char>(i % 7) * 3);
    return text;
}

bool MakeDiskAroundVolume(const std::string& disk, const std::string& volume, const std::string& type)
{
    // The steps short-circuit in order. The table's start=2048 matches kVolumeStartSector, its
    // 81920 sectors are 40 MiB of the 48 MiB disk, and the volume lands at byte 1048576.
    return MakeSparseFile(disk, 48 * kMiB) &&
           PartitionImage(disk, "label: dos\nstart=2048, size=81920, type=" + type + "\n") &&
           SpliceFile(volume, disk, kVolumeStartSector * 512);
}

CDRRefPtr<CDRProductAdapter> MakeImageAdapter(CTestFolder& folder, const std::vector<std::string>& images)
{
    CDRRefPtr<CDRProductAdapter> adapter = CDRRefPtr<CDRProductAdapter>::Adopt(
        new CDRProductAdapter(new CDRDeviceManager(CatalogOfImages(folder, images))));
    CDRRefPtr<IDRTaskCtrl> listing = CDRRefPtr<IDRTaskCtrl>::Adopt(adapter->StartTask(nullptr, 0, kTaskDevice));
    if (!listing) return nullptr;
    // Polls at most 2000 times, 10 ms apart, which is about 20 seconds before giving up.
    for (int i = 0; i < 2000 && adapter->GetDeviceTask().GetDeviceNum() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return adapter->GetDeviceTask().GetDeviceNum() > 0 ? adapter : nullptr;
}

CDRRefPtr<IDRTaskCtrl> StartVolumeScan(CDRProductAdapter& adapter, tagRecordingViews& views)
{
    CDRRefPtr<IDRDevice> device = CDRRefPtr<IDRDevice>::Adopt(adapter.GetDeviceFromIndex(0, false));
    if (!device) return nullptr;
    const int volumeIndex = VolumeIndex(*device);
    if (volumeIndex < 0) return nullptr;
    CDRRefPtr<IDRTaskCtrl> scan = StartTestScan(adapter, device.Get(), views, static_cast<uint32_t>(volumeIndex), 0);
    // The task is started only when StartTestScan returned one, and null passes through to the
    // caller.
    if (scan) scan->StartTask();
    return scan;
}

bool ScanVolumeOfDisk(CDRProductAdapter& adapter, tagRecordingViews& views)
{
    CDRRefPtr<IDRTaskCtrl> scan = StartVolumeScan(adapter, views);
    // The wait is skipped when no scan started, and a scan that ended in any state other than
    // finished counts as a failure.
    return scan && WaitForRebuild(adapter) && scan->GetState() == kTaskFinished;
}

diskarb::CatalogRoots ImageCatalogRoots(const CTestFolder& folder, const std::vector<std::string>& images)
{
    diskarb::CatalogRoots roots;
    roots.images = diskarb::OpenDiskImages(images);
    roots.sysfs = folder.File("sys");
    roots.dev = folder.File("dev");
    roots.udevData = folder.File("udev");
    roots.mountInfo = folder.File("mountinfo");
    return roots;
}
