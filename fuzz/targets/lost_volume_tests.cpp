// The input as a node group for the three lost-volume tests: a device
// size, mode bits, an optional given volume (a boot sector from the input
// as FAT32, exFAT, NTFS or a raw range), then up to 64 structure nodes of
// the kinds the tests read (type, position, index, record information). Each
// test runs over the same group; a driver it builds is made, not scanned.
#include "Common/CDRRefPtr.h"
#include "DataManager/IDRDataManager.h"
#include "FakeNodeGroup.h"
#include "FakeStructureNode.h"
#include "FastScanHarness.h"
#include "FileSystem/IDRFileSystem.h"
#include "FileSystem/IDRFileSystemMgr.h"
#include "FuzzInput.h"
#include "MemoryDevice.h"
#include "Scaner/DRFileSystemDrvEntries.h"
#include "Scaner/IDRFileSystemDrvMgr.h"

using namespace NORV;

namespace {

constexpr size_t kMaxNodes = 64;
const char* const kNodeTypes[] = {"FAT32FAT", "FAT32FDT", "ExFATFAT", "char", "exroot", "ExFDT", "mft", "other"};
const unsigned long long kGivenTypes[] = {kFileSystemFat32, kFileSystemExfat, kFileSystemNtfs, kFileSystemWholeDisk};

CDRRefPtr<IDRFileSystemDrv> GivenVolume(CFuzzInput& input, IDRDevice& device, IDRDataManager& manager,
                                        IDRTaskCtrl& task, unsigned long long deviceSectors)
{
    const uint8_t choice = input.TakeByte();
    if (choice % 5 == 4) return CDRRefPtr<IDRFileSystemDrv>();
    const unsigned long long type = kGivenTypes[choice % 4];
    const unsigned long long start = deviceSectors ? input.TakeBelow(deviceSectors) : 0;
    const unsigned long long end = start + input.TakeBelow(deviceSectors - start + 1);
    std::vector<uint8_t> boot = input.TakeBytes(512);
    boot.resize(512 + 16, 0);
    CDRRefPtr<IDRFileSystem> fileSystem =
        CDRRefPtr<IDRFileSystem>::Adopt(CreateFileSystem(type, &device, nullptr, start, end, start, boot.data(), 512));
    if (!fileSystem) return CDRRefPtr<IDRFileSystemDrv>();
    return CDRRefPtr<IDRFileSystemDrv>::Adopt(
        CreateFileSystemDrv(static_cast<int>(type), fileSystem.Get(), &manager, &task, start * 512, end * 512));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CFuzzInput input(data, size);
    const unsigned int bytesPerSector = 512u << input.TakeBelow(4);
    // Up to 16 TiB: the searches must not walk a large device step by step.
    const uint64_t deviceBytes = input.TakeBelow(1ull << 44) / bytesPerSector * bytesPerSector;
    const int mode = static_cast<int>(input.TakeU32() & 0xFFF);
    // A device that claims its size but holds no bytes: the tests read none.
    CDRRefPtr<IDRDevice> device =
        MakeMemoryDevice(CMemoryFileHandle::Make(std::vector<uint8_t>(), bytesPerSector), deviceBytes, bytesPerSector);
    CDRRefPtr<IDRDataManager> manager = CDRRefPtr<IDRDataManager>::Adopt(CreateDataManager(device.Get()));
    CDRRefPtr<CHandTask> task = MakeHandTask(kTaskRunning);
    CDRRefPtr<IDRFileSystemDrv> given = GivenVolume(input, *device, *manager, *task, deviceBytes / bytesPerSector);

    CDRRefPtr<CFakeNodeGroup> group = CDRRefPtr<CFakeNodeGroup>::Adopt(new CFakeNodeGroup());
    const size_t count = input.TakeBelow(kMaxNodes + 1);
    for (size_t k = 0; k < count; ++k) {
        const char* type = kNodeTypes[input.TakeByte() % (sizeof(kNodeTypes) / sizeof(kNodeTypes[0]))];
        const uint64_t position = input.TakeU64();
        const uint64_t index = input.TakeU64();
        CDRRefPtr<CFakeStructureNode> node = CFakeStructureNode::Make(type, position, index);
        const int32_t bytesPerCluster = static_cast<int32_t>(input.TakeU32());
        const int32_t recordBytes = static_cast<int32_t>(input.TakeU32());
        node->SetRecordInfo(bytesPerCluster, recordBytes, index, input.TakeU64());
        group->Append(node.Get());
    }
    for (FileSystemDrvTestFunc test : {&TestFileSystemDrvFat32, &TestFileSystemDrvExfat, &TestFileSystemDrvNtfs}) {
        CDRRefPtr<IDRFileSystemDrv>::Adopt(
            test(group.Get(), given.Get(), device.Get(), manager.Get(), task.Get(), mode));
        CDRRefPtr<IDRFileSystemDrv>::Adopt(
            test(group.Get(), nullptr, device.Get(), manager.Get(), task.Get(), mode | 0x10));
    }
    group->Clear();
    return 0;
}
