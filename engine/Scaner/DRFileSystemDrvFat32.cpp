// Entry points of the FAT32 driver and of its lost-volume test.
#include "FileSystem/IDRFileSystem.h"
#include "Scaner/CDRFat32FastScan.h"
#include "Scaner/DRFileSystemDrvEntries.h"
#include "Scaner/DRLostFat32Volume.h"
#include "Scaner/DRLostVolume.h"

namespace NORV {

namespace {

// Mode bit that asks for a search with no known volume start; both branches of TestFat32 check it,
// and without a given volume it is the only way to get a driver.
constexpr int kUnknownVolumeSearch = 0x10;

// The given FAT32 volume's layout, from its parameter block.
void ReadGivenFat32(IDRFileSystem& fileSystem, TEST_FAT32_PARA& para)
{
    // When the given volume's layout cannot be read, para keeps its earlier values for these six
    // fields and the test goes on with only the geometry taken from the file system.
    const std::optional<tagGivenFat32Layout> given = ReadGivenFat32Layout(fileSystem, para.startSector);
    if (!given) return;
    para.fatCount = given->fatCount;
    para.sectorsPerCluster = given->sectorsPerCluster;
    para.reservedSectors = given->reservedSectors;
    para.fatSector = given->fatSector;
    para.firstDataSector = given->firstDataSector;
    para.sectorsPerFat = given->sectorsPerFat;
}

// A given driver supplies the sector size, boot sector and sector count, and its layout too when
// it is FAT32. Otherwise the device supplies the size and count. The mode bit and the given
// volume's type then pick one of three searches.
IDRFileSystemDrv* TestFat32(IDRFileNodeList* group, IDRFileSystemDrv* given, IDRDevice* device,
                            IDRDataManager* dataManager, IDRTaskCtrl* task, int mode)
{
    if (!group) return nullptr;
    TEST_FAT32_PARA para;
    CDRRefPtr<IDRFileSystem> fileSystem =
        given ? CDRRefPtr<IDRFileSystem>::Adopt(given->GetFileSystem()) : CDRRefPtr<IDRFileSystem>();
    if (fileSystem) {
        para.bytesPerSector = fileSystem->GetBytesPerSector();
        para.startSector = fileSystem->GetBootSector();
        para.sectorCount = fileSystem->GetCountSector();
        const bool givenFat32 = fileSystem->GetFileSystemType() == kFileSystemFat32;
        if (givenFat32) ReadGivenFat32(*fileSystem, para);
        // The sector size is checked only after the layout is read, so an unsupported size rejects
        // even a given FAT32 volume.
        if (!IsLostVolumeSectorSize(para.bytesPerSector)) return nullptr;
        // The file system is released here, before the search runs.
        fileSystem.Reset();
        // The unknown-start search wins over the given volume's type. For example, mode 0x10 with
        // a given FAT32 volume still runs TestFat32Unknown, with para holding that volume's start
        // and layout.
        if (mode & kUnknownVolumeSearch) return TestFat32Unknown(group, device, dataManager, task, mode, para);
        return givenFat32 ? TestFat32WithBootFat32(group, device, dataManager, task, given, mode, para)
                          : TestFat32WithBootNoFat32(group, device, dataManager, task, given, mode, para);
    }
    unsigned int bytesPerSector = 0;
    unsigned long long sectors = 0;
    // A device that cannot report its geometry rejects the group.
    if (!ReadLostVolumeDevice(device, bytesPerSector, sectors)) return nullptr;
    para.bytesPerSector = static_cast<int32_t>(bytesPerSector);
    para.sectorCount = sectors;
    // Without a given volume the start is unknown: the search places it.
    if (!(mode & kUnknownVolumeSearch)) return nullptr;
    return TestFat32Unknown(group, device, dataManager, task, mode, para);
}

}  // namespace

extern "C" IDRFileSystemDrv* CreateFileSystemDrvFat32(IDRFileSystem* fileSystem, IDRDataManager* dataManager,
                                                      IDRTaskCtrl* task)
{
    return MakeFileSystemDrv<CDRFat32FastScan>(TARSK_HERE, fileSystem, dataManager, task);
}

extern "C" IDRFileSystemDrv* TestFileSystemDrvFat32(IDRFileNodeList* group, IDRFileSystemDrv* given, IDRDevice* device,
                                                    IDRDataManager* dataManager, IDRTaskCtrl* task, int mode)
{
    return TarskBased::Guarded(TARSK_HERE, static_cast<IDRFileSystemDrv*>(nullptr),
                               [&] { return TestFat32(group, given, device, dataManager, task, mode); });
}

}  // namespace NORV
