// Saved scan records: ExportResult writes the results of the current scan,
// ImportScanRst reads them back into the data manager of the same device
// (ImportScanRstInto: only when they are of the chosen drive) and fills the
// three trees, so they can be browsed and recovered without scanning again.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

#include "DataManager/IDRDataManager.h"
#include "Device/DRListedMedium.h"
#include "Device/IDRDevice.h"
#include "FileInfo/IDRFileInfo.h"
#include "ProductAdapter/CDRProductAdapter.h"
#include "ProductAdapter/CDRScanRecordReader.h"
#include "ProductAdapter/CDRScanRecordWriter.h"
#include "ProductAdapter/DRAdapterScannerServices.h"
#include "ProductAdapter/DRFacadeCalls.h"
#include "ProductAdapter/DRScanRecordContent.h"
#include "TarskBased/TarskGuard.h"
#include "vessgrid/vessgrid.h"

namespace NORV {

namespace {

// A record of 2 GiB would describe tens of millions of files: not ours.
constexpr unsigned long long kMaxRecordFileBytes = 1ull << 31;
// How many files are filed between two questions to the caller's callback.
constexpr size_t kFilesPerProgressCheck = 4096;

void LogScanRecordError(const std::string& what, const char* path)
{
    const std::string line = what + " (scan record \"" + (path ? path : "") + "\")";
    GetTarskLogger()->Write(kLogLevelError, line.c_str());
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
    // Its copies are still judged by the record the scan read for it.
    record->SetRecordDigest(saved.digest);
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
        const CDRRefPtr<IDRDataManager> data = CDRRefPtr<IDRDataManager>::Adopt(services.getDataInterface(m_pScanner));
        const CDRRefPtr<IDRDevice> device = CDRRefPtr<IDRDevice>::Adopt(services.getDeviceInterface(m_pScanner));
        if (!data || !device) {
            LogScanRecordError("no scan results to save", path);
            return -1;
        }
        tagScanRecord record;
        record.device = ScanRecordDevice(device.Get());
        record.partitions = ScanRecordPartitions(device.Get());
        record.scanned = m_scannedPartition;
        record.files = ScanRecordFiles(data.Get(), m_resultRootId);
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
    // An older record that two attached disks fit could be of either: none is taken.
    CDRRefPtr<IDRDevice> found;
    const int count = m_deviceTask->GetDeviceNum();
    for (int i = 0; i < count; ++i) {
        CDRRefPtr<IDRDevice> device = CDRRefPtr<IDRDevice>::Adopt(m_deviceTask->GetDevice(i));
        if (!device || ScanRecordDiskOf(record, device.Get()) == eScanRecordDisk::Other) continue;
        if (found) return nullptr;
        found = std::move(device);
    }
    return found.Detach();
}

int CDRProductAdapter::ImportScanRst(ITreeCtrl* pathTree, ITreeCtrl* fileTypeTree, ITreeCtrl* deletedTree,
                                     const char* path, bool (*goOn)(void*), void* context)
{
    return TarskBased::Guarded(TARSK_HERE, -1, [&]() -> int {
        if (!path || !pathTree || !fileTypeTree || !deletedTree) {
            LogScanRecordError("no scan record or no result trees", path);
            return -1;
        }
        tagScanRecord record;
        if (!ReadScanRecordFile(path, record)) return kScanRecordImportUnsound;
        const CDRRefPtr<IDRDevice> device = CDRRefPtr<IDRDevice>::Adopt(FindRecordedDevice(record));
        if (!device) {
            LogScanRecordError("the device the scan record belongs to is not attached, or not told apart from another",
                               path);
            return -1;
        }
        return FillFromRecord(record, device.Get(), pathTree, fileTypeTree, deletedTree, goOn, context, path);
    });
}

int CDRProductAdapter::ImportScanRstInto(const tagScanRecordDrive& drive, ITreeCtrl* pathTree, ITreeCtrl* fileTypeTree,
                                         ITreeCtrl* deletedTree, const char* path, bool (*goOn)(void*), void* context)
{
    return TarskBased::Guarded(TARSK_HERE, -1, [&]() -> int {
        if (!path || !pathTree || !fileTypeTree || !deletedTree || !drive.device) {
            LogScanRecordError("no scan record, no result trees or no chosen drive", path);
            return -1;
        }
        // Another medium at the chosen drive's node is no drive the record
        // was offered for: the record is not read, nor blamed.
        if (!IsListedMediumThere(drive.device)) {
            if (WasListedUnanswered(drive.device)) return kScanRecordImportDriveSilent;
            LogScanRecordError("the chosen drive's node no longer holds the medium it was listed with", path);
            return kScanRecordImportDriveGone;
        }
        tagScanRecord record;
        if (!ReadScanRecordFile(path, record)) return kScanRecordImportUnsound;
        if (ScanRecordDriveOf(record, drive) == eScanRecordDisk::Other) {
            LogScanRecordError(
                "the scan record was not made of the chosen drive, or cannot be told apart from a "
                "record of another partition of its disk",
                path);
            return -1;
        }
        return FillFromRecord(record, drive.device, pathTree, fileTypeTree, deletedTree, goOn, context, path);
    });
}

bool CDRProductAdapter::ReadScanRecordFile(const char* path, tagScanRecord& record)
{
    std::vector<uint8_t> bytes;
    std::string error;
    if (!ReadWholeFile(path, bytes, error)) {
        LogScanRecordError(error, path);
        return false;
    }
    const eScanRecordCheck check = CDRScanRecordReader::Read(ByteSpan(bytes), record);
    if (check != eScanRecordCheck::Ok) {
        LogScanRecordError(CDRScanRecordReader::Describe(check), path);
        return false;
    }
    if (record.files.empty()) {
        LogScanRecordError("the scan record holds no files", path);
        return false;
    }
    return true;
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
    const tagAdapterScannerServices services = GetAdapterScannerServices();
    if (!TakeScannerOf(device) || !services.getDataInterface) {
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
    m_scannedPartition = record.scanned;
    m_rebuildFileTypeMgr = CDRRefPtr<IDRFileTypeMgr>::Adopt(CreateFileTypeMgr());
    FillResultTrees(data.Get(), m_resultRootId, nullptr);
    return 0;
}

}  // namespace NORV
