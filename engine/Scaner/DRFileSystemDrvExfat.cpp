// Entry points of the exFAT driver and of its lost-volume test.
#include "ByteSpan.h"
#include "FileSystem/IDRFileSystem.h"
#include "Scaner/CDRExfatFastScan.h"
#include "Scaner/DRFileSystemDrvEntries.h"
#include "Scaner/DRLostExfatVolume.h"
#include "Scaner/DRLostVolume.h"
#include "Scaner/DRLostVolumeHooks.h"

namespace NORV {

namespace {

// This mode bit asks for a search for volumes with no given boot sector.
constexpr int kUnknownVolumeSearch = 0x10;
constexpr size_t kBootBytes = 512;
// exFAT boot-sector fields.
constexpr size_t kFatOffset = 80;
constexpr size_t kFatLength = 84;
constexpr size_t kRootCluster = 96;
// These are byte offsets into the 512-byte boot sector read by GetBpb.
constexpr size_t kClusterShift = 109;

void ReadGivenFat32(IDRFileSystem& fileSystem, uint64_t start, TEST_FAT_PARA& layout)
{
    // Without a readable FAT32 layout, the layout record keeps its defaults.
    const std::optional<tagGivenFat32Layout> given = ReadGivenFat32Layout(fileSystem, start);
    if (!given) return;
    layout.fatCount = given->fatCount;
    layout.sectorsPerCluster = given->sectorsPerCluster;
    layout.fatSector = given->fatSector;
    layout.firstDataSector = given->firstDataSector;
    layout.fatLength = given->sectorsPerFat;
}

// The given exFAT volume's layout, into both records; its cluster size is
// not proposed again.
void ReadGivenExfat(IDRFileSystem& fileSystem, TEST_EXFAT_PARA& para, TEST_FAT_PARA& layout, unsigned long long& mask)
{
    uint8_t boot[kBootBytes] = {};
    fileSystem.GetBpb(boot, sizeof(boot));
    const ByteSpan b(boot, sizeof(boot));
    // A shift of 32 or more is taken as 0 so that both shifts below stay defined. A shift of 3
    // gives 8 sectors per cluster.
    const unsigned shift = boot[kClusterShift] < 32 ? boot[kClusterShift] : 0;
    para.fatCount = layout.fatCount = 1;
    para.sectorsPerCluster = layout.sectorsPerCluster = static_cast<int32_t>(1u << shift);
    // The boot sector stores the FAT offset relative to the volume start, which is added here.
    para.fatSector = layout.fatSector = para.startSector + ReadLe32(b, kFatOffset);
    para.firstDataSector = layout.firstDataSector = fileSystem.GetSectorOfFirstCluser(2);
    para.fatLength = layout.fatLength = ReadLe32(b, kFatLength);
    para.rootCluster = layout.rootCluster = ReadLe32(b, kRootCluster);
    // The cluster size in sectors is set as one bit in the mask of sizes.
    mask = 1ull << shift;
}

IDRFileSystemDrv* TestExfat(IDRFileNodeList* group, IDRFileSystemDrv* given, IDRDevice* device,
                            IDRDataManager* dataManager, IDRTaskCtrl* task, int mode)
{
    // The test needs a node group; without one, no driver is made.
    if (!group) return nullptr;
    TEST_EXFAT_PARA para;
    TEST_FAT_PARA layout;
    unsigned long long mask = 0;
    // GetFileSystem's reference is adopted, so the reset below releases it.
    CDRRefPtr<IDRFileSystem> fileSystem =
        given ? CDRRefPtr<IDRFileSystem>::Adopt(given->GetFileSystem()) : CDRRefPtr<IDRFileSystem>();
    if (fileSystem) {
        para.bytesPerSector = fileSystem->GetBytesPerSector();
        para.startSector = fileSystem->GetBootSector();
        para.sectorCount = fileSystem->GetCountSector();
        layout.fileSystemType = fileSystem->GetFileSystemType();
        if (layout.fileSystemType == kFileSystemFat32) ReadGivenFat32(*fileSystem, para.startSector, layout);
        // Only FAT32 and exFAT fill the layout; for other types it keeps its defaults.
        if (layout.fileSystemType == kFileSystemExfat) ReadGivenExfat(*fileSystem, para, layout, mask);
        // The sector size is checked after the layouts are read, and a size the lost-volume tests
        // reject ends the test.
        if (!IsLostVolumeSectorSize(para.bytesPerSector)) return nullptr;
        const tagLostVolumeGroupHooks hooks = GetLostVolumeGroupHooks();
        unsigned long long bootOffset = 0;
        // The hook takes the boot sector's byte offset; when that offset overflows, the hook is
        // skipped and no sizes are added.
        if (hooks.clusterSizesAt &&
            !__builtin_mul_overflow(para.startSector, static_cast<uint64_t>(para.bytesPerSector), &bootOffset)) {
            mask |= hooks.clusterSizesAt(group, bootOffset);
        }
        // The file system is released before the longer tests run.
        fileSystem.Reset();
        if (mode & kUnknownVolumeSearch) {
            return TestExfatUnknown(group, device, dataManager, task, mode, para, layout, mask);
        }
        // The test is chosen by whether the given boot sector is exFAT.
        return layout.fileSystemType == kFileSystemExfat
                   ? TestExfatWithBootExfat(group, device, dataManager, task, given, mode, para, layout, mask)
                   : TestExfatWithBootNoExfat(group, device, dataManager, task, given, mode, para, layout, mask);
    }
    // Without a given driver, the sector size and count come from the device itself.
    unsigned int bytesPerSector = 0;
    unsigned long long sectors = 0;
    if (!ReadLostVolumeDevice(device, bytesPerSector, sectors)) return nullptr;
    para.bytesPerSector = static_cast<int32_t>(bytesPerSector);
    para.sectorCount = sectors;
    // Without a given file system, only the unknown-volume search can run.
    if (!(mode & kUnknownVolumeSearch)) return nullptr;
    return TestExfatUnknown(group, device, dataManager, task, mode, para, layout, mask);
}

}  // namespace

extern "C" IDRFileSystemDrv* CreateFileSystemDrvExfat(IDRFileSystem* fileSystem, IDRDataManager* dataManager,
                                                      IDRTaskCtrl* task)
{
    return MakeFileSystemDrv<CDRExfatFastScan>(TARSK_HERE, fileSystem, dataManager, task);
}

extern "C" IDRFileSystemDrv* TestFileSystemDrvExfat(IDRFileNodeList* group, IDRFileSystemDrv* given, IDRDevice* device,
                                                    IDRDataManager* dataManager, IDRTaskCtrl* task, int mode)
{
    // The test runs under the guard with null as the fallback result.
    return TarskBased::Guarded(TARSK_HERE, static_cast<IDRFileSystemDrv*>(nullptr),
                               [&] { return TestExfat(group, given, device, dataManager, task, mode); });
}

}  // namespace NORV
