// Saved scan records: ExportResult writes the results of the current scan,
// ImportScanRst reads them back into the data manager of the same device
// and fills the three trees, so they can be browsed and recovered without
// scanning again.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <unordered_set>
#include <vector>

#include "Common/CDRPartition.h"
#include "DataManager/IDRDataManager.h"
#include "DataRecoveryCommon/DRInformationIds.h"
#include "Device/IDRDevice.h"
#include "FileInfo/IDRFileInfo.h"
#include "ProductAdapter/CDRProductAdapter.h"
#include "ProductAdapter/CDRScanRecordReader.h"
#include "ProductAdapter/CDRScanRecordWriter.h"
#include "ProductAdapter/DRAdapterScannerServices.h"
#include "ProductAdapter/DRRecordName.h"
#include "TarskBased/TarskGuard.h"
#include "vessgrid/vessgrid.h"

namespace NORV {

namespace {

constexpr int kLogLevelError = 3;
// A record of 2 GiB would describe tens of millions of files: not ours.
constexpr unsigned long long kMaxRecordFileBytes = 1ull << 31;
// How many files are filed between two questions to the caller's callback.
constexpr size_t kFilesPerProgressCheck = 4096;

void LogScanRecordError(const std::string& what, const char* path)
{
    const std::string line = what + " (scan record \"" + (path ? path : "") + "\")";
    GetTarskLogger()->Write(kLogLevelError, line.c_str());
}

long long ReadInteger(IDRInformation* store, int id)
{
    long long value = 0;
    return store->ReadInfoByType(id, kBasicInfoInt64, &value, sizeof(value)) == 0 ? value : 0;
}

std::string ReadIdentifier(IDRInformation* store)
{
    int length = 0;
    if (const char* text = store->ReadInfoByType(kDeviceInfoIdentifier, length))
        return std::string(text, static_cast<size_t>(std::max(length, 0)));
    // Image devices keep their file's path as a blob.
    char probe = 0;
    const int needed = store->ReadInfoByType(kDeviceInfoIdentifier, kBasicInfoBlob, &probe, 1);
    if (needed == 0) return std::string(1, probe);
    if (needed < 0 || static_cast<uint32_t>(needed) > kScanRecordMaxIdentifierBytes) return std::string();
    std::string blob(static_cast<size_t>(needed), '\0');
    return store->ReadInfoByType(kDeviceInfoIdentifier, kBasicInfoBlob, &blob[0], needed) == 0 ? blob : std::string();
}

tagScanRecordDevice DeviceIdentityOf(IDRDevice* device)
{
    tagScanRecordDevice identity;
    IDRInformation* store = device->GetDeviceInfo();
    if (!store) return identity;
    identity.sizeBytes = static_cast<uint64_t>(ReadInteger(store, kDeviceInfoSizeBytes));
    identity.bytesPerSector = static_cast<uint32_t>(ReadInteger(store, kDeviceInfoBytesPerSector));
    store->ReadInfoByType(kPartitionInfoMediaGuid, kBasicInfoBlob, identity.mediaUuid.data(),
                          static_cast<int>(identity.mediaUuid.size()));
    identity.identifier = ReadIdentifier(store);
    return identity;
}

std::vector<tagScanRecordPartition> PartitionsOf(IDRDevice* device)
{
    std::vector<tagScanRecordPartition> partitions;
    const int count = device->GetPartitionCount();
    for (int i = 0; i < count && partitions.size() < kScanRecordMaxPartitions; ++i) {
        IDRInformation* store = device->GetPartitionByIndex(i);
        tagPartition_Information info{};
        if (!store || !CDRPartition(store).GetPartitionInformation(&info)) continue;
        partitions.push_back({info.startOffset, info.size, static_cast<uint32_t>(info.fileSystemType),
                              info.bytesPerSector});
    }
    return partitions;
}

bool SavedFileOf(IDRFileInfo* record, uint64_t id, uint64_t parentId, tagScanRecordFile& file)
{
    file.id = id;
    file.parentId = parentId;
    if (record->GetFileInfo(file.exchange.data(), static_cast<int>(file.exchange.size())) != 0) return false;
    file.name = RecordNameUtf8(record);
    const int customBytes = record->GetCustomSize();
    if (customBytes < 0 || static_cast<uint32_t>(customBytes) > kScanRecordMaxCustomBytes) return false;
    file.custom.assign(static_cast<size_t>(customBytes), 0);
    if (customBytes > 0 && record->GetCustomData(file.custom.data(), customBytes) != 0) return false;
    return file.name.size() <= kScanRecordMaxNameBytes;
}

// The records below rootId, parents before children. Saved ids are positions
// in the record; a folder met again (a cycle on a damaged disk) is walked once.
std::vector<tagScanRecordFile> CollectFiles(IDRDataManager* data, long long rootId)
{
    std::vector<tagScanRecordFile> files;
    const CDRRefPtr<IDRFileInfo> root = CDRRefPtr<IDRFileInfo>::Adopt(data->GetFileInfo(rootId));
    tagScanRecordFile saved;
    if (!root || !SavedFileOf(root.Get(), 0, kScanRecordNoParent, saved)) return files;
    files.push_back(std::move(saved));
    struct tagPending {
        long long id;
        uint64_t savedId;
    };
    std::vector<tagPending> pending{{rootId, 0}};
    std::unordered_set<long long> visited{rootId};
    while (!pending.empty()) {
        const tagPending folder = pending.back();
        pending.pop_back();
        const long long fileCount = data->GetChildFileCount(folder.id, false);
        for (long long k = 0; k < fileCount; ++k) {
            const CDRRefPtr<IDRFileInfo> file = CDRRefPtr<IDRFileInfo>::Adopt(data->GetChildFile(folder.id, k - 1));
            if (file && SavedFileOf(file.Get(), files.size(), folder.savedId, saved)) files.push_back(std::move(saved));
        }
        const long long folderCount = data->GetChildFolderCount(folder.id, false);
        for (long long k = 0; k < folderCount; ++k) {
            const CDRRefPtr<IDRFileInfo> child =
                CDRRefPtr<IDRFileInfo>::Adopt(data->GetChildFolder(folder.id, k - 1));
            if (!child) continue;
            const long long childId = static_cast<long long>(child->GetFileID());
            if (!visited.insert(childId).second) continue;
            if (!SavedFileOf(child.Get(), files.size(), folder.savedId, saved)) continue;
            pending.push_back({childId, files.size()});
            files.push_back(std::move(saved));
        }
    }
    return files;
}

bool ReadWholeFile(const char* path, std::vector<uint8_t>& bytes, std::string& error)
{
    struct stat info {};
    if (stat(path, &info) != 0 || !S_ISREG(info.st_mode)) {
        error = "the scan record is missing or not a file";
        return false;
    }
    if (static_cast<unsigned long long>(info.st_size) > kMaxRecordFileBytes) {
        error = "the scan record is larger than any record this program writes";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    bytes.resize(static_cast<size_t>(info.st_size));
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
        error = "the scan record cannot be read";
        return false;
    }
    // A file that grew since stat is read only as far as stat said; the
    // length check of the record then decides.
    return true;
}

// A record made from a saved entry; carved files are filed under the saved
// parent like any other file (Insert would give them generated folders), so
// their type is put back only after filing.
long long FileSavedRecord(IDRDataManager* data, const tagScanRecordFile& saved, long long parent)
{
    const CDRRefPtr<IDRFileInfo> record = CDRRefPtr<IDRFileInfo>::Adopt(CreateFileInfo(kDRFileTypeFile));
    if (!record) return -1;
    record->SetFileInfo(saved.exchange.data(), static_cast<int>(saved.exchange.size()));
    const unsigned long long type = record->GetFileType();
    record->SetFileNameCodeType(kDRFileNameUtf8);
    record->SetFileName(saved.name.c_str(), 0);
    if (!saved.custom.empty()) record->SetCustomData(saved.custom.data(), static_cast<int>(saved.custom.size()));
    if (IsCarvedFileType(type)) record->SetFileType(kDRFileTypeFile);
    const long long id = data->Insert(parent, record.Get());
    if (IsCarvedFileType(type)) record->SetFileType(type);
    return id;
}

}  // namespace

int CDRProductAdapter::ExportResult(ITreeCtrl*, const char* path)
{
    return TarskBased::Guarded(TARSK_HERE, -1, [&]() -> int {
        const tagAdapterScannerServices services = GetAdapterScannerServices();
        if (!path || !*path || !m_pScanner || !services.getDataInterface || !services.getDeviceInterface) {
            LogScanRecordError("no scan results to save", path);
            return -1;
        }
        const CDRRefPtr<IDRDataManager> data =
            CDRRefPtr<IDRDataManager>::Adopt(services.getDataInterface(m_pScanner));
        const CDRRefPtr<IDRDevice> device = CDRRefPtr<IDRDevice>::Adopt(services.getDeviceInterface(m_pScanner));
        if (!data || !device) {
            LogScanRecordError("no scan results to save", path);
            return -1;
        }
        tagScanRecord record;
        record.device = DeviceIdentityOf(device.Get());
        record.partitions = PartitionsOf(device.Get());
        record.files = CollectFiles(data.Get(), m_resultRootId);
        std::string error;
        if (!CDRScanRecordWriter::WriteFile(path, CDRScanRecordWriter::Encode(record), error)) {
            LogScanRecordError(error, path);
            return -1;
        }
        return 0;
    });
}

IDRDevice* CDRProductAdapter::FindRecordedDevice(const tagScanRecord& record)
{
    const int count = m_deviceTask->GetDeviceNum();
    for (int i = 0; i < count; ++i) {
        CDRRefPtr<IDRDevice> device = CDRRefPtr<IDRDevice>::Adopt(m_deviceTask->GetDevice(i));
        if (device && DeviceIdentityOf(device.Get()) == record.device &&
            PartitionsOf(device.Get()) == record.partitions)
            return device.Detach();
    }
    return nullptr;
}

int CDRProductAdapter::ImportScanRst(ITreeCtrl* pathTree, ITreeCtrl* fileTypeTree, ITreeCtrl* deletedTree,
                                     const char* path, bool (*goOn)(void*), void* context)
{
    return TarskBased::Guarded(TARSK_HERE, -1, [&]() -> int {
        if (!path || !pathTree || !fileTypeTree || !deletedTree) {
            LogScanRecordError("no scan record or no result trees", path);
            return -1;
        }
        std::vector<uint8_t> bytes;
        std::string error;
        tagScanRecord record;
        if (!ReadWholeFile(path, bytes, error)) {
            LogScanRecordError(error, path);
            return -1;
        }
        const eScanRecordCheck check = CDRScanRecordReader::Read(ByteSpan(bytes), record);
        if (check != eScanRecordCheck::Ok) {
            LogScanRecordError(CDRScanRecordReader::Describe(check), path);
            return -1;
        }
        bytes = std::vector<uint8_t>();
        if (record.files.empty()) {
            LogScanRecordError("the scan record holds no files", path);
            return -1;
        }
        const CDRRefPtr<IDRDevice> device = CDRRefPtr<IDRDevice>::Adopt(FindRecordedDevice(record));
        if (!device) {
            LogScanRecordError("the device the scan record belongs to is not attached", path);
            return -1;
        }
        return FillFromRecord(record, device.Get(), pathTree, fileTypeTree, deletedTree, goOn, context, path);
    });
}

int CDRProductAdapter::FillFromRecord(const tagScanRecord& record, IDRDevice* device, ITreeCtrl* pathTree,
                                      ITreeCtrl* fileTypeTree, ITreeCtrl* deletedTree, bool (*goOn)(void*),
                                      void* context, const char* path)
{
    // The record replaces the current scan: its tasks, scanner and views go;
    // a rebuild still filling the trees ends first.
    EndAdapterTasks();
    for (int slot = 0; slot < kTaskSlots; ++slot) ReleaseSlot(slot);
    ReleaseScanner();
    m_pScanner = GetDeviceManager()->GetScanner(device);
    const tagAdapterScannerServices services = GetAdapterScannerServices();
    if (!m_pScanner || !services.getDataInterface) {
        LogScanRecordError("the device has no scanner", path);
        return -1;
    }
    const CDRRefPtr<IDRDataManager> data = CDRRefPtr<IDRDataManager>::Adopt(services.getDataInterface(m_pScanner));
    if (!data) {
        LogScanRecordError("the device has no result store", path);
        return -1;
    }
    // Saved ids are positions in the record, so a vector maps them.
    std::vector<long long> filedIds(record.files.size(), -1);
    for (size_t i = 0; i < record.files.size(); ++i) {
        if (i % kFilesPerProgressCheck == 0 && goOn && !goOn(context)) return -1;
        const tagScanRecordFile& saved = record.files[i];
        long long parent = kDataManagerTopLevel;
        if (saved.parentId != kScanRecordNoParent) {
            // The reader made sure the parent comes earlier; one that could not be filed drops the file.
            const size_t parentAt = static_cast<size_t>(saved.parentId);
            if (parentAt >= i || filedIds[parentAt] < 0) continue;
            parent = filedIds[parentAt];
        }
        filedIds[i] = FileSavedRecord(data.Get(), saved, parent);
    }
    if (filedIds[0] < 0) {
        LogScanRecordError("the scan record's first file cannot be filed", path);
        return -1;
    }
    m_pPathTree = pathTree;
    m_pFileTypeTree = fileTypeTree;
    m_pDeletedTree = deletedTree;
    m_pList = nullptr;
    m_resultRootId = static_cast<unsigned long long>(filedIds[0]);
    m_rebuildFileTypeMgr = CDRRefPtr<IDRFileTypeMgr>::Adopt(CreateFileTypeMgr());
    FillResultTrees(data.Get(), m_resultRootId, nullptr);
    return 0;
}

}  // namespace NORV
