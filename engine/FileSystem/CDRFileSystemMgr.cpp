#include "FileSystem/CDRFileSystemMgr.h"

#include <cstring>
#include <memory>
#include <vector>

#include "ByteSpan.h"
#include "Common/CDRInformation.h"
#include "DataRecoveryCommon/DRInformationIds.h"
#include "DataRecoveryCommon/DRPartitionInformation.h"
#include "Device/IDRDevice.h"
#include "FileInfo/IDRFileInfo.h"
#include "FileSystem/CDRFileSystemApfs.h"
#include "FileSystem/CDRFileSystemExfat.h"
#include "FileSystem/CDRFileSystemFat32.h"
#include "FileSystem/CDRFileSystemNtfs.h"
#include "Scaner/IDRFileHandle.h"
#include "TarskBased/TarskErrors.h"
#include "TarskBased/TarskGuard.h"
#include "devicemac/tagDevice_Information.h"

namespace NORV {

namespace {

// The file systems built into the engine, by type code.
struct tagBuiltInFileSystem {
    unsigned long long type;
    FileSystemCreateFunc create;
};

// clang-format off
const tagBuiltInFileSystem kBuiltInFileSystems[] = {
    {kFileSystemNtfs, &CreateFileSystemNtfs},
    {kFileSystemNtfsRange, &CreateFileSystemNtfs},
    {kFileSystemRawRange, &CreateFileSystemRaw},
    {kFileSystemUnknown, &CreateFileSystemRaw},
    {kFileSystemWholeDisk, &CreateFileSystemRaw},
    {kFileSystemExfat, &CreateFileSystemExfat},
    {kFileSystemExfatRange, &CreateFileSystemExfat},
    {kFileSystemFat32, &CreateFileSystemFat32},
    {kFileSystemFat32Range, &CreateFileSystemFat32},
    {kFileSystemApfs, &CreateFileSystemApfs},
};
// clang-format on

// Custom data of a file-system root record, little-endian:
//   0   8  file-system type code
//   8   8  first sector of the volume (its boot record)
//   16  2  L: length of the boot piece less 4
//   18  2  P: offset of the boot piece in the volume's boot record
//   20  L+4  the boot piece
constexpr size_t kRootHeaderSize = 20;
// The boot image is handed over with 16 spare zero bytes, as the file
// systems expect.
constexpr size_t kBootImageSpare = 16;

// The partition record of a rebuilt file system: what the device record
// says of the disk, every other field zero.
tagPartition_Information PartitionFromDevice(IDRDevice& device)
{
    tagPartition_Information partition;
    std::memset(&partition, 0, sizeof(partition));
    tagDevice_Information record;
    if (!device.GetDeviceInfoStruct(&record)) return partition;
    partition.diskNumber = record.diskNumber;
    partition.driveType = record.driveType;
    partition.heads = record.heads;
    partition.sectorsPerTrack = record.sectorsPerTrack;
    partition.bytesPerSector = record.bytesPerSector;
    static_assert(sizeof(partition.deviceGuid) == sizeof(record.reserved2), "the 24 bytes after the cylinders");
    std::memcpy(partition.deviceGuid, record.reserved2, sizeof(partition.deviceGuid));
    const size_t textLength = strnlen(record.deviceGuid, sizeof(record.deviceGuid));
    std::memcpy(partition.volumeId, record.deviceGuid, std::min(textLength, sizeof(partition.volumeId) - 1));
    return partition;
}

}  // namespace

CDRFileSystemMgr::CDRFileSystemMgr() = default;

CDRFileSystemMgr* CDRFileSystemMgr::Instance()
{
    static std::once_flag once;
    static CDRFileSystemMgr* instance = nullptr;
    // Kept for the life of the process: its creation reference is never given back.
    std::call_once(once, [] {
        std::unique_ptr<CDRFileSystemMgr> made(new CDRFileSystemMgr());
        made->InitInstance();
        instance = made.release();
    });
    return instance;
}

void CDRFileSystemMgr::InitInstance()
{
    for (const tagBuiltInFileSystem& row : kBuiltInFileSystems) RegisterFileSystem(row.type, row.create);
}

void* CDRFileSystemMgr::GetInterface(const char* name)
{
    IDRFileSystemMgr* self = this;
    return FindInterface(name, this, self, {{kIDRFileSystemMgrInterface, self}});
}

void CDRFileSystemMgr::RegisterFileSystem(unsigned long long type, FileSystemCreateFunc create)
{
    std::lock_guard<std::mutex> lock(m_funcLock);
    m_funcs[type] = create;
}

FileSystemCreateFunc CDRFileSystemMgr::GetFileSystemCreateFunc(unsigned long long type)
{
    std::lock_guard<std::mutex> lock(m_funcLock);
    const auto found = m_funcs.find(type);
    return found == m_funcs.end() ? nullptr : found->second;
}

IDRFileSystem* CDRFileSystemMgr::GetFileSystem(IDRUnknown* device, IDRFileInfo* root)
{
    if (!device || !root || !dynamic_cast<IDRDevice*>(device)) return nullptr;
    unsigned char probe = 0;
    const int customSize = root->GetCustomData(&probe, 0);
    if (customSize < static_cast<int>(kRootHeaderSize)) return nullptr;
    std::string custom(static_cast<size_t>(customSize), '\0');
    if (root->GetCustomData(&custom[0], customSize) != 0) return nullptr;

    // The same description on the same device gives the same file system.
    const unsigned long long sizeBytes = root->GetFileSize();
    std::string key = custom;
    key.append(reinterpret_cast<const char*>(&sizeBytes), sizeof(sizeBytes));
    std::lock_guard<std::mutex> lock(m_keptLock);
    CDRRefPtr<IDRFileSystem>& kept = m_kept[{device, key}];
    if (!kept) kept = CreateFromRoot(device, *root, custom);
    if (!kept) {
        m_kept.erase({device, key});
        return nullptr;
    }
    return CDRRefPtr<IDRFileSystem>(kept).Detach();
}

CDRRefPtr<IDRFileSystem> CDRFileSystemMgr::CreateFromRoot(IDRUnknown* device, IDRFileInfo& root,
                                                          const std::string& custom)
{
    const ByteSpan bytes(reinterpret_cast<const uint8_t*>(custom.data()), custom.size());
    const unsigned long long described = ReadLe64(bytes, 0);
    const unsigned long long type = described & ~kRebuiltVolumeType;
    const bool rebuilt = (described & kRebuiltVolumeType) != 0;
    const unsigned long long firstSector = ReadLe64(bytes, 8);
    const size_t pieceLength = ReadLe16(bytes, 16) + 4;
    const size_t pieceOffset = ReadLe16(bytes, 18);
    // The piece must lie inside the custom data, and inside the image at its offset.
    if (pieceLength > custom.size() - kRootHeaderSize || pieceOffset + pieceLength > custom.size()) return nullptr;

    const tagPartition_Information partition = PartitionFromDevice(*dynamic_cast<IDRDevice*>(device));
    // A device that reports no sector size is read with the default sectors.
    const unsigned long long bytesPerSector =
        partition.bytesPerSector ? partition.bytesPerSector : kDefaultBytesPerSector;
    const unsigned long long sectorCount = root.GetFileSize() / bytesPerSector;
    if (firstSector > ~0ull - sectorCount) return nullptr;

    std::vector<unsigned char> image(custom.size() + kBootImageSpare, 0);
    std::memcpy(image.data() + pieceOffset, bytes.data + kRootHeaderSize, pieceLength);
    CDRInformation store;
    tagPartition_Information copy = partition;
    store.SetCustomInfo(&copy, sizeof(copy));
    // The volume's own checks must know its boot sector was never on the disk.
    if (rebuilt) store.AddNode(kPartitionInfoRebuilt, 1LL);
    return CDRRefPtr<IDRFileSystem>::Adopt(CreateFileSystem(type, device, &store, firstSector,
                                                            firstSector + sectorCount, firstSector, image.data(),
                                                            static_cast<int>(custom.size())));
}

void CDRFileSystemMgr::ForgetFileSystems(IDRUnknown* device)
{
    std::vector<CDRRefPtr<IDRFileSystem>> dropped;
    {
        std::lock_guard<std::mutex> lock(m_keptLock);
        for (auto it = m_kept.begin(); it != m_kept.end();) {
            if (it->first.first == device) {
                dropped.push_back(std::move(it->second));
                it = m_kept.erase(it);
            } else {
                ++it;
            }
        }
    }
    // Released outside the lock: a file system may release its device here.
}

extern "C" IDRFileSystemMgr* GetFileSystemMgr()
{
    return TarskBased::Guarded(TARSK_HERE, static_cast<IDRFileSystemMgr*>(nullptr), []() -> IDRFileSystemMgr* {
        CDRFileSystemMgr* registry = CDRFileSystemMgr::Instance();
        registry->AddRef();
        return registry;
    });
}

extern "C" IDRFileSystem* CreateFileSystem(unsigned long long type, IDRUnknown* device, IDRInformation* partition,
                                           unsigned long long startSector, unsigned long long endSector,
                                           unsigned long long bootSector, void* bootImage, int bootLength)
{
    return TarskBased::Guarded(TARSK_HERE, static_cast<IDRFileSystem*>(nullptr), [&]() -> IDRFileSystem* {
        if (!device) TARSK_THROW(TarskBased::kErrBadPointer, "Bad pointer");
        FileSystemCreateFunc create = CDRFileSystemMgr::Instance()->GetFileSystemCreateFunc(type);
        if (!create) return nullptr;
        return create(type, device, partition, startSector, endSector, bootSector, bootImage, bootLength);
    });
}

}  // namespace NORV
