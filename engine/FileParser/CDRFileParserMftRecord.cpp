/*
 * Reads one NTFS file record as a node. CheckFileFormat keeps the record number, and for records
 * whose update sequence starts at 0x30 it also keeps the record size. StartParse finds the record
 * in the shared window, reads it through CDRMftRecord, and MakeRecord turns its
 * $STANDARD_INFORMATION and $FILE_NAME into one file record. Grouping and insertion chain records
 * whose numbers rise by one at the spacing of the record size. Records 0 and 1 locate the volume
 * from their first data cluster, and the $MFT record keeps its cluster runs.
 */
#include "FileParser/CDRFileParserMftRecord.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "DataRecoveryCommon/DRUtility.h"
#include "FileInfo/IDRFileInfo.h"
#include "FileParser/IDRShareMemory.h"
#include "FileSystem/IDRFileSystem.h"

namespace NORV {

// Counts the live record parsers. It is raised in the constructor, lowered in the destructor and
// reported by GetMftNodes.
std::atomic<long long> g_mftNode{0};

namespace {

// A record size is assumed until a record tells it.
constexpr unsigned long long kDefaultRecordBytes = 4096;
// The smallest record size: enough bytes to learn the real size, and the unit that record gaps
// must be a multiple of.
constexpr unsigned long long kLeastRecordBytes = 1024;
// Index type before a record is read; MakeRecord switches it to kIndexTypeRecord.
constexpr uint8_t kIndexTypeUnparsed = 3;
constexpr uint8_t kIndexTypeRecord = 0;
// Record header fields (the reader checks the header; these name what the parser takes from it).
constexpr size_t kHeaderUsaOffsetLow = 4;
// Only this update-sequence offset lets CheckFileFormat trust the record size; any other offset
// gets the lowest confidence.
constexpr uint8_t kUsaOffsetOfLargeRecords = 0x30;
constexpr size_t kHeaderFlags = 0x16;
constexpr size_t kHeaderRecordNumber = 0x2C;
constexpr uint16_t kFlagInUse = 0x0001;
constexpr uint16_t kFlagDirectory = 0x0002;
// $STANDARD_INFORMATION times.
constexpr int kLeastStandardInformation = 40;
constexpr size_t kSiCreate = 0;
constexpr size_t kSiModify = 8;
constexpr size_t kSiAccess = 0x18;
// $FILE_NAME fields.
constexpr int kLeastFileName = 66;
constexpr int kMostFileName = 1024;
constexpr size_t kFnParent = 0;
constexpr size_t kFnCreate = 8;
constexpr size_t kFnModify = 0x10;
constexpr size_t kFnAccess = 0x20;
constexpr size_t kFnFlags = 0x38;
constexpr size_t kFnNameLength = 0x40;
constexpr size_t kFnName = 0x42;
constexpr uint32_t kFnFlagDirectory = 0x10000000;
// A parent reference keeps its record number in the low 48 bits, so the upper 16 bits are removed.
constexpr uint64_t kLow48 = 0xFFFFFFFFFFFFull;
constexpr char kMftName[] = "$MFT";

// The file name's UTF-16 units, read within the value: no more than the
// name length says and no more than the value holds, cut at a zero unit.
std::string FileNameOf(ByteSpan value)
{
    // The name starts at 0x42, and MakeRecord passes at least 66 bytes, so this cannot underflow.
    // A 90-byte value holds 12 units.
    const size_t held = (value.size - kFnName) / 2;
    // The byte at 0x40 counts the name's UTF-16 units.
    const size_t count = std::min<size_t>(value.data[kFnNameLength], held);
    std::vector<unsigned short> units;
    for (size_t k = 0; k < count; ++k) {
        const unsigned short unit = ReadLe16(value, kFnName + 2 * k);
        if (unit == 0) break;
        units.push_back(unit);
    }
    return WordUtf16toUtf8(units.data(), static_cast<int>(units.size()));
}

}  // namespace

CDRFileParserMftRecord::CDRFileParserMftRecord(unsigned long long startOffset, unsigned long long typeId, void* context,
                                               GetShareBufferFunc getShareBuffer, NotifyParserStatFunc notifyParserStat)
    : CDRStructureParser(startOffset, typeId, FILE_PARSER_TYPE_NODE, context, getShareBuffer, notifyParserStat,
                         kDefaultRecordBytes, kIndexTypeUnparsed)
{
    g_mftNode.fetch_add(1, std::memory_order_relaxed);
    m_staticMemorySize.fetch_add(sizeof(*this), std::memory_order_relaxed);
}

CDRFileParserMftRecord::~CDRFileParserMftRecord()
{
    m_staticMemorySize.fetch_sub(sizeof(*this), std::memory_order_relaxed);
    g_mftNode.fetch_sub(1, std::memory_order_relaxed);
}

int CDRFileParserMftRecord::GetFileSystemType() { return kFileSystemNtfs; }

unsigned long long CDRFileParserMftRecord::GetReadUnit(int bytesPerSector) const
{
    // When ReadUnitOf gives 0, so does this. Other sectors are read one sector at a time, and
    // 512-byte sectors are read one record at a time, 4096 bytes until the size is learned.
    if (ReadUnitOf(bytesPerSector) == 0) return 0;
    if (bytesPerSector != 512) return static_cast<unsigned>(bytesPerSector);
    return m_recordSizeKnown ? m_nNodeDistance : kDefaultRecordBytes;
}

int CDRFileParserMftRecord::CheckFileFormat(unsigned char* data, int len, long long&, long long)
{
    if (!data || len < 512) return PARSER_CONFIDENCE_NONE;
    const ByteSpan bytes(data, static_cast<size_t>(len));
    // The size is asked for with 512-byte sectors. A non-positive size or a bad signature rejects
    // the sector; other check results pass.
    const int allocated = NORV::GetRecordSize(data, len, 512);
    if (allocated <= 0 || CheckMftRecord(bytes, 512) == eMftRecordCheck::BadSignature) return PARSER_CONFIDENCE_NONE;
    // The record number is kept even at the lowest confidence.
    m_nNodeIndex = ReadLe32(bytes, kHeaderRecordNumber);
    if (data[kHeaderUsaOffsetLow] != kUsaOffsetOfLargeRecords) return PARSER_CONFIDENCE_LOWEST;
    m_nNodeDistance = static_cast<unsigned>(allocated);
    m_recordSizeKnown = true;
    return 3;
}

int CDRFileParserMftRecord::StartParse()
{
    int sectorSize = 0;
    IDRShareMemory* window = OpenSectorParse(PARSER_STAT_END, false, sectorSize);
    // Without a window or a planned read, the status the base has already set is returned.
    if (!window || !PlanSectorRead(*window, sectorSize)) return m_nParserStat;
    m_nCurOffset = m_nNextOffset;
    unsigned char* record = nullptr;
    if (!LocateRecord(*window, sectorSize, record)) return m_nParserStat;
    // The window is shared with every other parser: the update sequence is
    // put back in the reader's own copy only.
    CDRMftRecord reader(record, static_cast<unsigned>(m_nNodeDistance), sectorSize);
    if (!reader.bIsMftRecord()) {
        EndParse(PARSER_STAT_END);
        return m_nParserStat;
    }
    // Once the device size is learned, m_nMaxFileSize is bounded by the device bytes from this
    // record on.
    LearnDeviceSize(*window);
    m_nMaxFileSize = DeviceBytesFrom(m_nCurOffset);
    EndParse(MakeRecord(reader, sectorSize) ? PARSER_STAT_COMPLETE : PARSER_STAT_END);
    return m_nParserStat;
}

bool CDRFileParserMftRecord::LocateRecord(IDRShareMemory& window, int sectorSize, unsigned char*& record)
{
    tagWindowBytes bytes;
    // Until the size is known, 1024 bytes are enough to learn it. Too few bytes ask for more data
    // and clear m_bReadPlanned so that the read is planned again.
    const unsigned long long need = m_recordSizeKnown ? m_nNodeDistance : kLeastRecordBytes;
    if (!WindowBytesAt(window, m_nCurOffset, bytes) || bytes.remaining < need) {
        m_bReadPlanned = false;
        EndParse(PARSER_STAT_NEED_DATA);
        return false;
    }
    record = bytes.buffer + bytes.position;
    if (!m_recordSizeKnown) {
        // Clamped to INT32_MAX because GetRecordSize takes an int.
        const int available = static_cast<int>(std::min<unsigned long long>(bytes.remaining, INT32_MAX));
        const int size = NORV::GetRecordSize(record, available, sectorSize);
        if (size <= 0) {
            EndParse(PARSER_STAT_END);
            return false;
        }
        m_nNodeDistance = static_cast<unsigned>(size);
        m_recordSizeKnown = true;
    }
    // A size learned just now may be larger than the bytes that were read.
    if (bytes.remaining < m_nNodeDistance) {
        m_bReadPlanned = false;
        EndParse(PARSER_STAT_NEED_DATA);
        return false;
    }
    return true;
}

bool CDRFileParserMftRecord::MakeRecord(CDRMftRecord& reader, int sectorSize)
{
    const ByteSpan header = reader.Bytes();
    const uint16_t flags = ReadLe16(header, kHeaderFlags);
    const uint32_t recordNumber = ReadLe32(header, kHeaderRecordNumber);
    DRByteBuffer standard;
    const bool haveStandard = reader.GetData(kNtfsStandardInformation, standard) >= kLeastStandardInformation;
    DRByteBuffer nameValue;
    const int nameBytes = reader.GetData(kNtfsFileName, nameValue);
    // A $FILE_NAME value shorter than its fixed 66-byte part, or longer than 1024 bytes, makes
    // StartParse end without a record.
    if (nameBytes < kLeastFileName || nameBytes > kMostFileName) return false;
    const ByteSpan fileName(nameValue.get(), static_cast<size_t>(nameBytes));

    const unsigned long long sector = m_nCurOffset / static_cast<unsigned>(sectorSize);
    std::string name = FileNameOf(fileName);
    // A record with no readable name is named after its sector, for example File2048.
    if (name.empty()) name = "File" + std::to_string(sector);
    const uint32_t nameFlags = ReadLe32(fileName, kFnFlags);
    CDRRefPtr<IDRFileInfo> record = CDRRefPtr<IDRFileInfo>::Adopt(
        CreateFileInfo((nameFlags & kFnFlagDirectory) ? kDRFileTypeFolder : kDRFileTypeFile));
    if (!record) return false;
    record->SetFileName(name.c_str(), static_cast<int>(name.size()));
    record->SetFileAttr(nameFlags);
    // The $STANDARD_INFORMATION times are used when at least 40 bytes of it were read; otherwise
    // the $FILE_NAME copies are used.
    if (haveStandard) {
        const ByteSpan si(standard.get(), kLeastStandardInformation);
        record->SetAccessTime(ReadLe64(si, kSiAccess));
        record->SetCreateTime(ReadLe64(si, kSiCreate));
        record->SetModifyTime(ReadLe64(si, kSiModify));
    } else {
        record->SetAccessTime(ReadLe64(fileName, kFnAccess));
        record->SetCreateTime(ReadLe64(fileName, kFnCreate));
        record->SetModifyTime(ReadLe64(fileName, kFnModify));
    }
    // With the directory bit masked off, 1 means in use and 0 means deleted. Any other flag value
    // leaves both deleted marks unset.
    const uint16_t use = flags & ~kFlagDirectory;
    if (use == kFlagInUse || use == 0) {
        record->SetIsFileDeleted(use == 0);
        record->SetIsOriginDeleted(use == 0);
    }
    // The node position is given in sectors, with position type 4.
    record->SetFilePosition(m_nNodePosition / static_cast<unsigned>(sectorSize));
    record->SetFilePositionType(4);
    // GetRealFileSize(true) is tried first, and a result of 0 falls back to
    // GetRealFileSize(false).
    m_realSize = reader.GetRealFileSize(true);
    if (m_realSize == 0) m_realSize = reader.GetRealFileSize(false);
    record->SetFileSize(m_realSize);
    // Only the record named $MFT keeps its data runs, for GetClusersBuffer, until ClearBuffer
    // frees them.
    if (name == kMftName) {
        reader.GetDataClusersIndex(m_mftRuns);
        m_mftRunCount = static_cast<uint32_t>(m_mftRuns.size());
    }
    m_vecFileInfos.push_back(CDRRefPtr<IDRUnknown>(record));
    m_nParentIndex = ReadLe64(fileName, kFnParent) & kLow48;
    m_nNodeIndex = recordNumber;
    m_nIndexType = kIndexTypeRecord;
    m_firstCluster = static_cast<unsigned long long>(reader.GetFirstCluser());
    m_bytesPerCluster = reader.GetDataClusterBytes();
    return true;
}

int CDRFileParserMftRecord::GetNodeGroupType(IDRFileNode* previous)
{
    // A node with nothing before it starts a run.
    if (!previous) return FILE_NODE_GROUP_TYPE_RUN;
    // To join the previous node, this node must have the same index type and node type and the
    // next record number.
    if (previous->GetNodeIndexType() != m_nIndexType || previous->GetNodeType() != m_nNodeType ||
        m_nNodeIndex != previous->GetNodeIndex() + 1) {
        return FILE_NODE_GROUP_TYPE_SINGLE;
    }
    const unsigned long long before = previous->GetNodePosition();
    const unsigned long long gap = m_nNodePosition - before;
    // The gap must be positive, no larger than the node distance and a whole number of 1024-byte
    // units. With a distance of 4096, records 0x400 apart pass, and an unknown size then becomes
    // 1024.
    if (m_nNodePosition <= before || gap > m_nNodeDistance || gap % kLeastRecordBytes != 0) {
        return FILE_NODE_GROUP_TYPE_SINGLE;
    }
    // A known size must match the gap exactly; an unknown one is learned from the gap.
    if (m_recordSizeKnown) return m_nNodeDistance == gap ? FILE_NODE_GROUP_TYPE_RUN : FILE_NODE_GROUP_TYPE_SINGLE;
    m_nNodeDistance = gap;
    m_recordSizeKnown = true;
    return FILE_NODE_GROUP_TYPE_RUN;
}

bool CDRFileParserMftRecord::CanBeInsertAfter(IDRFileNode* previous, unsigned long long)
{
    if (!previous || previous->GetNodeIndexType() != m_nIndexType || previous->GetNodeType() != m_nNodeType) {
        return false;
    }
    const unsigned long long before = previous->GetNodePosition();
    const unsigned long long step = previous->GetMaxDistance();
    // Insertion needs the next record number, the same distance as the previous node's
    // GetMaxDistance, and a position exactly that far past it.
    if (m_nNodePosition < before || m_nNodeDistance != step || m_nNodeIndex != previous->GetNodeIndex() + 1) {
        return false;
    }
    return m_nNodePosition - before == step;
}

void CDRFileParserMftRecord::GetCustomInfo(void* out, int size)
{
    if (!out || size < kCustomInfoBytes) return;
    unsigned char* bytes = static_cast<unsigned char*>(out);
    // An unknown record size is reported as 1024.
    const uint32_t recordBytes = m_recordSizeKnown ? static_cast<uint32_t>(m_nNodeDistance) : 1024u;
    // Writes 40 bytes: bytes per cluster and record size as u32, then the real size, record
    // number, parent record and first cluster as u64.
    const uint64_t words[4] = {m_realSize, m_nNodeIndex, m_nParentIndex, m_firstCluster};
    std::memcpy(bytes, &m_bytesPerCluster, 4);
    std::memcpy(bytes + 4, &recordBytes, 4);
    std::memcpy(bytes + 8, words, sizeof(words));
}

int CDRFileParserMftRecord::GetClusersBuffer(CLUSER_SECTOR_INDEX*& out)
{
    // Returns -1 when no runs are held, which is the case for records other than $MFT and after
    // ClearBuffer.
    if (m_mftRuns.empty()) return -1;
    out = m_mftRuns.data();
    return static_cast<int>(m_mftRunCount);
}

int CDRFileParserMftRecord::ClearBuffer()
{
    // Swapping with an empty vector releases the capacity, not only the elements.
    std::vector<CLUSER_SECTOR_INDEX>().swap(m_mftRuns);
    return 0;
}

bool CDRFileParserMftRecord::DataStartBytes(unsigned long long& bytes) const
{
    // Returns false when cluster bytes times the first cluster overflows 64 bits.
    return !__builtin_mul_overflow(static_cast<unsigned long long>(m_bytesPerCluster), m_firstCluster, &bytes);
}

long long CDRFileParserMftRecord::GetPartitionOffset()
{
    // Record 0 opens $MFT, record 1 opens $MFTMirr one record in: the record's
    // own data start then tells where cluster 0, the volume, begins.
    unsigned long long data = 0;
    if (m_nNodeIndex == 0) {
        // Example: with 4096-byte clusters and first cluster 0xC0000, the data starts 0xC0000000
        // in. A record at 0xC0100000 then puts the volume at 0x100000. Overflow, or a data start
        // beyond the record, gives -2.
        if (!DataStartBytes(data) || data > m_nNodePosition) return -2;
        return static_cast<long long>(m_nNodePosition - data);
    }
    if (m_nNodeIndex == 1) {
        // Record 1 lies one record past the data start, so both the data start and the record size
        // are subtracted. Overflow, or a result before zero, gives -1.
        if (!DataStartBytes(data) || data > ~0ull - m_nNodeDistance || data + m_nNodeDistance > m_nNodePosition) {
            return -1;
        }
        return static_cast<long long>(m_nNodePosition - data - m_nNodeDistance);
    }
    return -1;
}

int CDRFileParserMftRecord::IsSupportTest(unsigned long long volumeStart)
{
    // Only records 0 and 1 can test a volume start; every other record answers 0.
    if (m_nNodeIndex != 0 && m_nNodeIndex != 1) return 0;
    // A start of ~0ull means no start is known, and it is accepted.
    if (volumeStart == ~0ull) return 1;
    unsigned long long data = 0;
    const bool fits = DataStartBytes(data);
    // A mismatch returns -1 for record 0 but only 0 for record 1.
    if (m_nNodeIndex == 0) return fits && volumeStart + data == m_nNodePosition ? 1 : -1;
    return fits && volumeStart + m_nNodeDistance + data == m_nNodePosition ? 1 : 0;
}

extern "C" IDRFileParser* CreateFileParserMftRecord(void* para)
{
    return CreateStructureParser<CDRFileParserMftRecord>(para);
}

extern "C" long long GetMftNodes() { return g_mftNode.load(std::memory_order_relaxed); }

}  // namespace NORV
