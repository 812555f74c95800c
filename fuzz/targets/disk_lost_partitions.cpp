// The input as a whole disk whose partition table is gone, on a device in
// memory described as an opened disk image: the lost-partition search over
// it, then each volume it recorded opened from its record, fast-scanned and
// its files read as the recovery reads them.
#include <vector>

#include "Common/CDRPartition.h"
#include "FileSystem/IDRFileSystemMgr.h"
#include "FuzzDevice.h"
#include "Scaner/IDRScanner.h"
#include "TarskBased/TarskTime.h"
#include "VolumeScan.h"
#include "productadaptermac/DREngineWiring.h"

using namespace NORV;

namespace {

// The volume the search recorded at index, opened as the scan of a listed
// partition opens it; null when it does not open.
CDRRefPtr<IDRFileSystem> OpenFound(IDRDevice& device, int index)
{
    IDRInformation* store = device.GetScanPartitionByIndex(index);
    tagPartition_Information info{};
    if (!store || !CDRPartition(store).GetPartitionInformation(&info)) return nullptr;
    if (info.bytesPerSector == 0 || info.size > ~0ull - info.startOffset) return nullptr;
    return CDRRefPtr<IDRFileSystem>::Adopt(CreateFileSystem(
        static_cast<unsigned long long>(info.fileSystemType), &device, store, info.startOffset / info.bytesPerSector,
        (info.startOffset + info.size) / info.bytesPerSector, info.bootSector, nullptr, 0));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool installed = (InstallEngine(), true);
    (void)installed;
    std::vector<uint8_t> bytes = WholeSectors(data, size);
    if (bytes.empty()) return 0;
    const CDRRefPtr<IDRDevice> device = MakeFuzzDisk(std::move(bytes));
    const CDRRefPtr<IDRTaskCtrl> search = CDRRefPtr<IDRTaskCtrl>::Adopt(device->ScanPartition(nullptr, nullptr));
    if (!search) return 0;
    search->Wait(kTarskInfinite);
    // The search has ended: its list no longer changes.
    for (int i = 0; i < device->GetScanPartitionCount(); ++i) {
        const CDRRefPtr<IDRFileSystem> volume = OpenFound(*device, i);
        if (volume) ScanAndReadResults(*device, *volume, kScanTypeFastScan);
    }
    return 0;
}
