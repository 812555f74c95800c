#include "Scaner/CDRRawFastScan.h"

#include <cstdint>
#include <limits>

#include "DataManager/IDRDataManager.h"
#include "FileInfo/IDRFileInfo.h"
#include "FileSystem/IDRFileSystem.h"

namespace NORV {

namespace {

// The name of a range whose file system has neither volume name nor serial.
constexpr char kRawVolumeName[] = "RAW";

// A raw range has no boot image: the description carries 4 zero bytes.
const uint8_t kNoBootImage[4] = {};

// a x b, or false when it does not fit in 64 bits.
bool Multiply(unsigned long long a, unsigned long long b, unsigned long long& out)
{
    if (b != 0 && a > std::numeric_limits<unsigned long long>::max() / b) return false;
    out = a * b;
    return true;
}

}  // namespace

CDRRawFastScan::CDRRawFastScan(IDRFileSystem* fileSystem, IDRDataManager* dataManager, IDRTaskCtrl* task)
    : CDRFastScan(fileSystem, dataManager, task)
{
    // A file system that reports no sector size keeps the default sectors.
    if (m_fileSystem && m_fileSystem->GetBytesPerSector() > 0) m_sectorSize = m_fileSystem->GetBytesPerSector();
}

CDRRawFastScan::~CDRRawFastScan() = default;

void* CDRRawFastScan::GetInterface(const char* name)
{
    IDRFileSystemDrv* self = this;
    return FindInterface(name, this, self, {{kIDRFileSystemDrvInterface, self}});
}

int CDRRawFastScan::WriteParameter(const char*, const void*, int)
{
    return 0;
}

void* CDRRawFastScan::ReadParameter(const char*, int*)
{
    return nullptr;
}

bool CDRRawFastScan::IsSameFileSystem(IDRFileSystem* fileSystem)
{
    if (!fileSystem || !m_fileSystem) return false;
    return fileSystem->GetFileSystemType() == m_fileSystem->GetFileSystemType() &&
           fileSystem->GetBytesPerSector() == m_fileSystem->GetBytesPerSector() &&
           fileSystem->GetSectorsPerCluser() == m_fileSystem->GetSectorsPerCluser() &&
           fileSystem->GetCountSector() >= m_fileSystem->GetCountSector();
}

int CDRRawFastScan::InsertParserNode(IDRFileNode*)
{
    return -1;
}

bool CDRRawFastScan::IsComplete()
{
    return true;
}

int CDRRawFastScan::EndRebuild()
{
    return 0;
}

long long CDRRawFastScan::GetFileSystemIndex()
{
    return m_fileSystemIndex;
}

void CDRRawFastScan::SetFileSystemIndex(long long index)
{
    m_fileSystemIndex = index;
}

IDRFileStream* CDRRawFastScan::GetFileNodeStream(IDRFileNode*)
{
    return nullptr;
}

IDRShareMemory* CDRRawFastScan::ReadBuffer(unsigned long long, int, ENUM_FS_DRV_READ_WAY)
{
    return nullptr;
}

int CDRRawFastScan::GetStartEnd(unsigned long long& start, unsigned long long& end)
{
    start = 0;
    end = 0;
    if (!m_fileSystem) return -1;
    const unsigned long long sectorSize = static_cast<unsigned long long>(m_sectorSize);
    unsigned long long first = 0;
    unsigned long long length = 0;
    // Sector numbers come from a partition table or a boot sector: a range
    // past 64 bits is damage, not a range to carve.
    if (!Multiply(m_fileSystem->GetStartSector(), sectorSize, first) ||
        !Multiply(m_fileSystem->GetCountSector(), sectorSize, length) ||
        length > std::numeric_limits<unsigned long long>::max() - first) {
        return -1;
    }
    start = first;
    end = first + length;
    return 0;
}

int CDRRawFastScan::GetPhysicalMaxMin(unsigned long long& start, unsigned long long& end)
{
    return GetStartEnd(start, end);
}

eFileSystemDrvMode CDRRawFastScan::GetFileSystemMode()
{
    return m_mode;
}

void CDRRawFastScan::SetFileSystemMode(eFileSystemDrvMode mode)
{
    m_mode = mode;
}

IDRFileInfo* CDRRawFastScan::GetFileSystemFileInfo()
{
    if (!m_volumeRecord) m_volumeRecord = FindFiledRecord();
    if (!m_volumeRecord) m_volumeRecord = MakeRecord();
    return CDRRefPtr<IDRFileInfo>(m_volumeRecord).Detach();
}

void CDRRawFastScan::SetFileSystemFileInfo(IDRFileInfo* record)
{
    if (!record) return;
    m_volumeRecord = CDRRefPtr<IDRFileInfo>::Share(record);
}

CDRRefPtr<IDRFileInfo> CDRRawFastScan::FindFiledRecord()
{
    if (m_fileSystemIndex == -1 || !m_dataManager) return nullptr;
    return CDRRefPtr<IDRFileInfo>::Adopt(m_dataManager->GetFileInfo(m_fileSystemIndex));
}

CDRRefPtr<IDRFileInfo> CDRRawFastScan::MakeRecord()
{
    if (!m_fileSystem) return nullptr;
    unsigned long long sizeBytes = 0;
    if (!Multiply(m_fileSystem->GetCountSector(), static_cast<unsigned long long>(m_sectorSize), sizeBytes)) {
        sizeBytes = std::numeric_limits<unsigned long long>::max();
    }
    const std::vector<uint8_t> description =
        MakeVolumeDescription(static_cast<unsigned long long>(m_fileSystem->GetFileSystemType()),
                              m_fileSystem->GetBootSector(), 0, ByteSpan(kNoBootImage, sizeof(kNoBootImage)));
    CDRRefPtr<IDRFileInfo> record = MakeVolumeRecord(kRawVolumeName, sizeBytes, description);
    if (record) m_fileSystemIndex = InsertVolumeRecord(*record);
    return record;
}

}  // namespace NORV
