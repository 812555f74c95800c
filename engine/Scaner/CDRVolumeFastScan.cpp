/*
 * Gives fast scans over one volume a common base. It handles the volume's byte range, its root
 * record and the driver mode. Positions are sectors of SectorBytes() bytes; derived classes may
 * override that size and VolumeLengthSectors(). Every product of two sizes is checked for 64-bit
 * overflow.
 */
#include "Scaner/CDRVolumeFastScan.h"

#include "DataRecoveryCommon/DRPartitionInfoCopy.h"
#include "FileSystem/IDRFileSystem.h"

namespace NORV {

namespace {

// A file system that reports no sector size keeps 512-byte sectors.
constexpr unsigned long long kDefaultSectorBytes = 512;

// Returns true and sets out only when a*b fits in 64 bits.
bool Multiply(uint64_t a, uint64_t b, uint64_t& out) { return !__builtin_mul_overflow(a, b, &out); }

}  // namespace

CDRVolumeFastScan::CDRVolumeFastScan(IDRFileSystem* fileSystem, IDRDataManager* dataManager, IDRTaskCtrl* task,
                                     eFileSystemDrvMode mode)
    : CDRFastScan(fileSystem, dataManager, task), m_mode(mode)
{
}

CDRVolumeFastScan::~CDRVolumeFastScan() = default;

bool CDRVolumeFastScan::IsSameFileSystem(IDRFileSystem* other)
{
    if (!other || !m_fileSystem) return false;
    // The other file system may be longer, so a larger device holding the same volume still
    // matches.
    return other->GetFileSystemType() == m_fileSystem->GetFileSystemType() &&
           other->GetBytesPerSector() == m_fileSystem->GetBytesPerSector() &&
           other->GetSectorsPerCluser() == m_fileSystem->GetSectorsPerCluser() &&
           other->GetCountSector() >= m_fileSystem->GetCountSector();
}

IDRFileStream* CDRVolumeFastScan::GetFileNodeStream(IDRFileNode*) { return nullptr; }

IDRShareMemory* CDRVolumeFastScan::ReadBuffer(unsigned long long, int, ENUM_FS_DRV_READ_WAY) { return nullptr; }

int CDRVolumeFastScan::GetStartEnd(unsigned long long& start, unsigned long long& end)
{
    start = end = 0;
    const uint64_t sectorBytes = SectorBytes();
    // SectorBytes() gives 0 only through an override that does not know the size.
    if (!m_fileSystem || sectorBytes == 0) return -1;
    uint64_t first = 0;
    uint64_t length = 0;
    if (!Multiply(m_fileSystem->GetStartSector(), sectorBytes, first) ||
        !Multiply(VolumeLengthSectors(), sectorBytes, length) || length > UINT64_MAX - first) {
        return -1;
    }
    start = first;
    end = first + length;
    return 0;
}

int CDRVolumeFastScan::GetPhysicalMaxMin(unsigned long long& start, unsigned long long& end)
{
    return GetStartEnd(start, end);
}

eFileSystemDrvMode CDRVolumeFastScan::GetFileSystemMode() { return m_mode; }

void CDRVolumeFastScan::SetFileSystemMode(eFileSystemDrvMode mode) { m_mode = mode; }

unsigned long long CDRVolumeFastScan::SectorBytes() const
{
    const int bytes = m_fileSystem ? m_fileSystem->GetBytesPerSector() : 0;
    // A zero or negative reported size falls back to 512.
    return bytes > 0 ? static_cast<unsigned long long>(bytes) : kDefaultSectorBytes;
}

unsigned long long CDRVolumeFastScan::VolumeLengthSectors() const
{
    return m_fileSystem ? m_fileSystem->GetCountSector() : 0;
}

unsigned long long CDRVolumeFastScan::VolumeBytes() const { return ProductOrMax(VolumeLengthSectors(), SectorBytes()); }

CDRRefPtr<IDRFileInfo> CDRVolumeFastScan::MakeOwnVolumeRecord(const char* fallbackName, uint16_t imagePosition,
                                                              ondisk::ByteSpan image)
{
    if (!m_fileSystem) return nullptr;
    unsigned long long type = static_cast<unsigned long long>(m_fileSystem->GetFileSystemType());
    // A rebuilt volume is marked by OR-ing a flag bit into the file system type stored in the
    // description.
    if (IsRebuiltVolume(m_fileSystem->GetPartitionInfo())) type |= kRebuiltVolumeType;
    const std::vector<uint8_t> description =
        MakeVolumeDescription(type, m_fileSystem->GetBootSector(), imagePosition, image);
    return MakeVolumeRecord(fallbackName, VolumeBytes(), description);
}

uint64_t CDRVolumeFastScan::ProductOrMax(uint64_t a, uint64_t b)
{
    uint64_t product = 0;
    // A failed product saturates to the largest value instead of wrapping.
    return Multiply(a, b, product) ? product : UINT64_MAX;
}

}  // namespace NORV
