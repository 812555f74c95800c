// Which disk a drive row is: the image file or device it reads, and whether
// a saved scan record was made of it (only the front of the record, its
// device and partitions, is read and compared with the row's device).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include <cstring>

#include "DataRecoveryCommon/DRInformationIds.h"
#include "ProductAdapter/CDRScanRecordReader.h"
#include "ProductAdapter/DRFacadeCalls.h"
#include "ProductAdapter/DRScanRecordContent.h"
#include "productadaptermac/CDataRecoveryScanDriver.h"

using namespace NORV;

namespace {

// Up to kScanRecordMaxDiskBytes from the start of the file; empty when it cannot be read.
std::vector<uint8_t> ReadRecordFront(const char* path)
{
    std::vector<uint8_t> bytes(kScanRecordMaxDiskBytes);
    const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return {};
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return {};
    }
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
    uint64_t key = 0;
    CDRRefPtr<IDRDevice> device = path ? DeviceOfRow(list, row, key) : nullptr;
    if (!device) return kScanRecordDiskUnknown;
    const std::vector<uint8_t> front = ReadRecordFront(path);
    tagScanRecord record;
    if (CDRScanRecordReader::ReadDiskOnly(ByteSpan(front), record) != eScanRecordCheck::Ok)
        return kScanRecordDiskUnknown;
    switch (ScanRecordDiskOf(record, device.Get())) {
    case eScanRecordDisk::Same: return kScanRecordDiskSame;
    case eScanRecordDisk::Unnamed: return kScanRecordDiskUnnamed;
    case eScanRecordDisk::Other: break;
    }
    return kScanRecordDiskOther;
}

int CDataRecoveryScanDriver::GetDriveNode(IListCtrl* list, int row, char* text, int capacity)
{
    uint64_t key = 0;
    CDRRefPtr<IDRDevice> device = text && capacity > 0 ? DeviceOfRow(list, row, key) : nullptr;
    IDRInformation* info = device ? device->GetDeviceInfo() : nullptr;
    int length = 0;
    const char* node = info ? info->ReadInfoByType(kDeviceInfoNode, length) : nullptr;
    if (!node || length <= 0 || length >= capacity) return -1;
    std::memcpy(text, node, static_cast<size_t>(length));
    text[length] = '\0';
    return 0;
}
