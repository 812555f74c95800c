// Which disk a drive row is: the image file or device it reads, its medium
// and whether that is still there, and whether
// a saved scan record was made of it (only the front of the record, its
// device, partitions and scanned partition, is read and compared with the
// row's device and partition); the record import into the chosen drive.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "DataRecoveryCommon/DRInformationIds.h"
#include "Device/DRListedMedium.h"
#include "ProductAdapter/CDRScanRecordReader.h"
#include "ProductAdapter/DRFacadeCalls.h"
#include "ProductAdapter/DRScanRecordContent.h"
#include "productadaptermac/CDataRecoveryScanDriver.h"
#include "vessgrid/vessgrid.h"

using namespace NORV;

namespace {

// Up to kScanRecordMaxDiskBytes from the start of the file, and the file's
// length; empty when it cannot be read.
std::vector<uint8_t> ReadRecordFront(const char* path, uint64_t& fileBytes)
{
    std::vector<uint8_t> bytes(kScanRecordMaxDiskBytes);
    const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return {};
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return {};
    }
    fileBytes = static_cast<uint64_t>(info.st_size);
    size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    close(fd);
    bytes.resize(got);
    return bytes;
}

}  // namespace

int CDataRecoveryScanDriver::GetScanRecordDisk(IListCtrl* list, int row, const char* path)
{
    CDRRefPtr<IDRDevice> device;
    tagScanRecordDrive drive;
    if (!path || !RecordDriveOfRow(list, row, device, drive)) return kScanRecordDiskUnknown;
    uint64_t fileBytes = 0;
    const std::vector<uint8_t> front = ReadRecordFront(path, fileBytes);
    tagScanRecord record;
    // A record cut short would only fail to load once chosen.
    if (CDRScanRecordReader::CheckLength(ByteSpan(front), fileBytes) != eScanRecordCheck::Ok ||
        CDRScanRecordReader::ReadDiskOnly(ByteSpan(front), record) != eScanRecordCheck::Ok)
        return kScanRecordDiskUnknown;
    switch (ScanRecordDriveOf(record, drive)) {
    case eScanRecordDisk::Same: return kScanRecordDiskSame;
    case eScanRecordDisk::Unnamed: return kScanRecordDiskUnnamed;
    case eScanRecordDisk::Other: break;
    }
    return kScanRecordDiskOther;
}

int CDataRecoveryScanDriver::ImportScanRst(ITreeCtrl* pathTree, ITreeCtrl* fileTypeTree, ITreeCtrl* deletedTree,
                                           const char* path, bool (*goOn)(void*), void* context)
{
    if (!m_adapter) return -1;
    // The choice is for this import alone: a later one (the results page's
    // import) finds its record's disk itself.
    const tagRecordRow chosen = std::exchange(m_recordRow, tagRecordRow{});
    if (!chosen.chosen) return m_adapter->ImportScanRst(pathTree, fileTypeTree, deletedTree, path, goOn, context);
    CDRRefPtr<IDRDevice> device;
    tagScanRecordDrive drive;
    if (!RecordDriveOfKey(chosen.key, chosen.startBytes, device, drive)) {
        const std::string line =
            std::string("the drive chosen for the scan record is gone (scan record \"") + (path ? path : "") + "\")";
        GetTarskLogger()->Write(kLogLevelError, line.c_str());
        return kScanRecordImportDriveGone;
    }
    return m_adapter->ImportScanRstInto(drive, pathTree, fileTypeTree, deletedTree, path, goOn, context);
}

int CDataRecoveryScanDriver::GetDriveNode(IListCtrl* list, int row, char* text, int capacity)
{
    return DeviceTextOfRow(list, row, kDeviceInfoNode, text, capacity);
}

int CDataRecoveryScanDriver::GetDriveNodeName(IListCtrl* list, int row, char* text, int capacity)
{
    return DeviceTextOfRow(list, row, kDeviceInfoNodeName, text, capacity);
}

int CDataRecoveryScanDriver::GetDriveIdentity(IListCtrl* list, int row, char* text, int capacity)
{
    return DeviceTextOfRow(list, row, kDeviceInfoIdentity, text, capacity);
}

bool CDataRecoveryScanDriver::IsDriveMediumThere(IListCtrl* list, int row)
{
    uint64_t key = 0;
    CDRRefPtr<IDRDevice> device = DeviceOfRow(list, row, key);
    return device && IsListedMediumThere(device.Get());
}

bool CDataRecoveryScanDriver::WasDriveListedUnanswered(IListCtrl* list, int row)
{
    uint64_t key = 0;
    CDRRefPtr<IDRDevice> device = DeviceOfRow(list, row, key);
    return device && WasListedUnanswered(device.Get());
}

int CDataRecoveryScanDriver::DeviceTextOfRow(IListCtrl* list, int row, int id, char* text, int capacity)
{
    uint64_t key = 0;
    CDRRefPtr<IDRDevice> device = text && capacity > 0 ? DeviceOfRow(list, row, key) : nullptr;
    IDRInformation* info = device ? device->GetDeviceInfo() : nullptr;
    int length = 0;
    const char* value = info ? info->ReadInfoByType(id, length) : nullptr;
    if (!value || length <= 0 || length >= capacity) return -1;
    std::memcpy(text, value, static_cast<size_t>(length));
    text[length] = '\0';
    return 0;
}
