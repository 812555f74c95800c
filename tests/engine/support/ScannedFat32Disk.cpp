#include "ScannedFat32Disk.h"

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "Common/CDRPartition.h"
#include "DeviceManager/CDRDeviceManager.h"
#include "DiskImageTools.h"
#include "diskarb/DiskCatalog.h"

using namespace NORV;

namespace {

constexpr uint64_t kMiB = 1024 * 1024;

std::string Filler(size_t bytes, char seed)
{
    std::string text(bytes, '\0');
    for (size_t i = 0; i < bytes; ++i) text[i] = static_cast<char>(seed + static_cast<char>(i % 7) * 3);
    return text;
}

diskarb::DiskCatalogSource ImagesOnly(CTestFolder& folder, const std::vector<std::string>& images)
{
    diskarb::CatalogRoots roots;
    roots.images = images;
    roots.sysfs = folder.File("sys");
    roots.dev = folder.File("dev");
    roots.udevData = folder.File("udev");
    roots.mountInfo = folder.File("mountinfo");
    return [roots] { return std::make_shared<diskarb::CDiskCatalog>(roots); };
}

}  // namespace

bool CScannedFat32Disk::Make(CTestFolder& folder)
{
    m_disk = folder.File("disk.img");
    const std::string volume = folder.File("fat32.img");
    if (!MakeFat32Image(volume, 40 * kMiB, 512, 1)) return false;
    const std::string a = folder.Write("a.jpg", Filler(3000, 'a'));
    const std::string b = folder.Write("b.jpg", Filler(5000, 'b'));
    const std::string notes = folder.Write("notes.txt", Filler(700, 'n'));
    const std::string old = folder.Write("old.txt", Filler(900, 'o'));
    folder.MakeFolder("many");
    std::vector<std::string> many;
    for (int i = 0; i < kManyFiles; ++i) {
        const std::string name = std::string("many/f") + char('0' + i / 10) + char('0' + i % 10) + ".txt";
        many.push_back(folder.Write(name, Filler(100 + static_cast<size_t>(i), 'm')));
    }
    many.push_back("::Many");
    return RunMtool("mmd", volume, {"::DCIM", "::Docs", "::Many"}) && RunMtool("mcopy", volume, {a, b, "::DCIM"}) &&
           RunMtool("mcopy", volume, {notes, old, "::Docs"}) && RunMtool("mcopy", volume, many) &&
           RunMtool("mdel", volume, {"::Docs/old.txt"}) && MakeSparseFile(m_disk, 48 * kMiB) &&
           PartitionImage(m_disk, "label: dos\nstart=2048, size=81920, type=c\n") &&
           SpliceFile(volume, m_disk, kVolumeStartSector * 512);
}

CDRRefPtr<CDRProductAdapter> CScannedFat32Disk::MakeAdapter(CTestFolder& folder) const
{
    CDRRefPtr<CDRProductAdapter> adapter = CDRRefPtr<CDRProductAdapter>::Adopt(
        new CDRProductAdapter(new CDRDeviceManager(ImagesOnly(folder, {m_disk}))));
    CDRRefPtr<IDRTaskCtrl> listing = CDRRefPtr<IDRTaskCtrl>::Adopt(adapter->StartTask(nullptr, 0, kTaskDevice));
    if (!listing) return nullptr;
    for (int i = 0; i < 2000 && adapter->GetDeviceTask().GetDeviceNum() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return adapter->GetDeviceTask().GetDeviceNum() > 0 ? adapter : nullptr;
}

CDRRefPtr<IDRDevice> CScannedFat32Disk::Device(CDRProductAdapter& adapter, int& volumeIndex)
{
    CDRRefPtr<IDRDevice> device = CDRRefPtr<IDRDevice>::Adopt(adapter.GetDeviceFromIndex(0, false));
    volumeIndex = -1;
    for (int i = 0; device && i < device->GetPartitionCount(); ++i) {
        tagPartition_Information info{};
        CDRPartition(device->GetPartitionByIndex(i)).GetPartitionInformation(&info);
        if (info.startOffset == kVolumeStartSector * 512) volumeIndex = i;
    }
    return device;
}

bool CScannedFat32Disk::Scan(CDRProductAdapter& adapter, tagRecordingViews& views)
{
    int volumeIndex = -1;
    CDRRefPtr<IDRDevice> device = Device(adapter, volumeIndex);
    if (!device || volumeIndex < 0) return false;
    CDRRefPtr<IDRTaskCtrl> scan =
        StartTestScan(adapter, device.Get(), views, static_cast<uint32_t>(volumeIndex), 0);
    if (!scan) return false;
    scan->StartTask();
    return WaitForRebuild(adapter) && scan->GetState() == kTaskFinished;
}

CRecordingTreeCtrl::Item* FindCountedFolder(CRecordingTreeCtrl& tree, const std::string& text)
{
    for (CRecordingTreeCtrl::Item* item : tree.Subtree())
        if (item->text.compare(0, text.size() + 1, text + "(") == 0) return item;
    return nullptr;
}
