// The input as an APFS container whose first volume is fast-scanned: the
// walk of its object map and file-system tree, every block of the input
// offered as a carved B-tree node, the end of the scan, then every file
// record's stream read as recovery reads it.
#include <algorithm>
#include <cstring>

#include "APFS/IDRApfsContainer.h"
#include "DataManager/IDRDataManager.h"
#include "DataRecoveryCommon/DRUtility.h"
#include "FileInfo/IDRFileInfo.h"
#include "FileParser/CDRFileParserApfsBTreeNode.h"
#include "FileParser/IDRFileNode.h"
#include "FileParser/IDRShareMemory.h"
#include "FileSystem/CDRFileSystemApfs.h"
#include "FuzzDevice.h"
#include "Scaner/DRFileSystemDrvEntries.h"
#include "VolumeReads.h"

using namespace NORV;

namespace {

// One APFS block, which is also the size of each carved window.
constexpr size_t kBlockBytes = 4096;
// At most 64 blocks are offered as carved nodes, however long the input is.
constexpr size_t kMaxCarvedBlocks = 64;
// At most 4096 records of the data manager are read back.
constexpr long long kMaxRecords = 4096;

// The first volume's superblock sector, 0 without one.
unsigned long long FirstVolumeSector(IDRDevice& device)
{
    InitApfsContainer(&device, 0);
    CDRRefPtr<IDRApfsContainer> container = CDRRefPtr<IDRApfsContainer>::Adopt(GetApfsContainer(&device, -1));
    if (!container) return 0;
    // Only slot 0 is asked; block 3 becomes sector 24.
    const int64_t block = container->GetVolSuperBlockAddr(0);
    return block > 0 ? static_cast<unsigned long long>(block) * (kBlockBytes / 512) : 0;
}

// Block n of the input handed over as the structure parser carves it.
void OfferCarvedNode(IDRFileSystemDrv& driver, const std::vector<uint8_t>& bytes, size_t n)
{
    // The caller keeps n below blocks.size() / 4096, so the 4096-byte copy from this offset stays
    // inside bytes.
    const unsigned long long offset = n * kBlockBytes;
    tagFILE_PARSER_PARA para{offset, MakeFileTypeId("BTNODE"), nullptr, nullptr, nullptr};
    CDRRefPtr<IDRFileParser> parser = CDRRefPtr<IDRFileParser>::Adopt(CreateFileParserApfsBTreeNode(&para));
    // The window is one block long, which matches the copy into it.
    CDRRefPtr<IDRShareMemory> window =
        CDRRefPtr<IDRShareMemory>::Adopt(CreateShareMemory(0, static_cast<int>(kBlockBytes), 0, 0));
    if (!parser || !window) return;
    void* buffer = nullptr;
    window->GetBuffer(buffer);
    std::memcpy(buffer, bytes.data() + offset, kBlockBytes);
    // The window claims 512-byte sectors, one per cluster, starting at offset / 512: block 2
    // starts at sector 16.
    window->SetBytesPerSector(512);
    window->SetSectorsPerCluser(1);
    window->SetStartSector(offset / 512);
    long long size = 0;
    // A result of zero or less means the block is not accepted as a node, so it is never parsed or
    // inserted; size is only filled in by the call.
    if (parser->CheckFileFormat(static_cast<unsigned char*>(buffer), static_cast<int>(kBlockBytes), size,
                                static_cast<long long>(offset)) <= 0)
        return;
    // The parser gets the filled window before it parses, and is inserted into the driver only
    // once parsing has run.
    parser->UpdateParserBuffer(window.Get(), offset);
    parser->StartParse();
    driver.InsertParserNode(static_cast<IDRFileNode*>(parser->GetInterface(kIDRFileNodeInterface)));
}

void ReadEveryFile(IDRFileSystem& fs, IDRDataManager& dataManager)
{
    // GetItemCount is capped, so a huge manager is read only up to kMaxRecords ids.
    const long long count = std::min(dataManager.GetItemCount(), kMaxRecords);
    for (long long id = 0; id < count; ++id) {
        CDRRefPtr<IDRFileInfo> record = CDRRefPtr<IDRFileInfo>::Adopt(dataManager.GetFileInfo(id));
        // Folders and ids with no record are skipped; only files have streams read.
        if (!record || record->IsFolder() != 0) continue;
        int selector = -1;
        ReadStreamBounded(fs.GetStream(record.Get(), selector));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // blocks is not moved into the device, so OfferCarvedNode can still copy from it.
    const std::vector<uint8_t> blocks(data, data + size);
    auto device = MakeFuzzVolume(blocks);
    const unsigned long long bootSector = FirstVolumeSector(*device);
    CDRRefPtr<IDRFileSystem> fs = CDRRefPtr<IDRFileSystem>::Adopt(
        CreateFileSystemApfs(kFileSystemApfs, device.Get(), nullptr, 0, 0, bootSector, nullptr, 0));
    CDRRefPtr<IDRDataManager> dataManager = CDRRefPtr<IDRDataManager>::Adopt(CreateDataManager(device.Get()));
    if (!fs || !dataManager) return 0;
    CDRRefPtr<IDRFileSystemDrv> driver =
        CDRRefPtr<IDRFileSystemDrv>::Adopt(CreateFileSystemDrvApfs(fs.Get(), dataManager.Get(), nullptr));
    if (!driver) return 0;
    // The order is scan start, carved nodes, rebuild end, then reading the records the data
    // manager holds.
    driver->StartScan();
    // A 1 MiB input has 256 blocks but offers 64.
    const size_t carved = std::min(blocks.size() / kBlockBytes, kMaxCarvedBlocks);
    for (size_t n = 0; n < carved; ++n) OfferCarvedNode(*driver, blocks, n);
    driver->EndRebuild();
    ReadEveryFile(*fs, *dataManager);
    return 0;
}
