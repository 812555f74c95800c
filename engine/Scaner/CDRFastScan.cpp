/*
 * Supplies the driver base. Most IDRFileSystemDrv operations answer fixed neutral values, and the
 * constructor picks the test category from the file system's partition record. The shared helpers
 * chain into a volume root record: MakeVolumeDescription builds the custom-data block,
 * MakeVolumeRecord names a new root record after the volume label and attaches the block, and
 * InsertVolumeRecord files it under the data manager's lock. ReportFoundFile feeds the scan task's
 * status text and counters, and asks for the largest file size on its first call only.
 */
#include "Scaner/CDRFastScan.h"

#include <cstring>

#include "Common/CDRTaskCtrl.h"
#include "DataManager/IDRDataManager.h"
#include "DataRecoveryCommon/DRPartitionInformation.h"
#include "DataRecoveryCommon/IDRInformation.h"
#include "FileInfo/IDRFileInfo.h"
#include "FileSystem/IDRFileSystem.h"
#include "TarskBased/TarskUtf8.h"

namespace NORV {

namespace {

// Disk numbers from 1024 on are given to disks that stand for one partition
// (disk images, volumes opened alone): their volume is a normal partition.
constexpr int32_t kFirstPartitionDiskNumber = 1024;

// The offsets and limits of the volume-description block.
constexpr size_t kDescriptionHeaderSize = 20;
constexpr size_t kMinImageSize = 4;  // the length field stores the length less 4
constexpr size_t kMaxCustomDataSize = 1023;

// Volume and serial texts are at most 512 bytes.
constexpr int kVolumeTextSize = 512;

// The answer is Letter when there is no file system, no partition store, or a nonzero status from
// reading the record. The record is zeroed first, so fields the read does not fill stay at 0.
TEST_FILE_SYSTEM_DRV_INDEX CategoryOf(IDRFileSystem* fileSystem)
{
    IDRInformation* store = fileSystem ? fileSystem->GetPartitionInfo() : nullptr;
    if (!store) return TEST_FILE_SYSTEM_DRV_INDEX_Letter;
    tagPartition_Information partition;
    std::memset(&partition, 0, sizeof(partition));
    if (store->GetCustomInfo(&partition, sizeof(partition)) != 0) return TEST_FILE_SYSTEM_DRV_INDEX_Letter;
    return partition.diskNumber >= kFirstPartitionDiskNumber ? TEST_FILE_SYSTEM_DRV_INDEX_NomalPartition
                                                             : TEST_FILE_SYSTEM_DRV_INDEX_Letter;
}

// A volume text read through one of the file system's text getters.
template <class Getter>
std::string VolumeText(Getter get)
{
    // One byte beyond the size handed to the getter stays zero, so the text is terminated even
    // when the getter fills all 512 bytes. Any nonzero status gives an empty text.
    char buffer[kVolumeTextSize + 1] = {};
    if (get(buffer, kVolumeTextSize) != 0) return std::string();
    return std::string(buffer, strnlen(buffer, kVolumeTextSize));
}

// A record's name in UTF-8; names kept as wide text are converted.
std::string NameOf(IDRFileInfo& record)
{
    // The buffer is the reported name size plus one wide character of zeros, so both narrow and
    // wide names end in a terminator. A size past INT32_MAX, which the int size parameter cannot
    // carry, gives an empty name.
    const unsigned long long sizeBytes = record.GetFileNameSize() + sizeof(wchar_t);
    if (sizeBytes > static_cast<unsigned long long>(INT32_MAX)) return std::string();
    std::vector<char> buffer(sizeBytes, 0);
    if (record.GetFileName(buffer.data(), static_cast<int>(sizeBytes)) != 0) return std::string();
    if (record.GetFileNameCodeType() != kDRFileNameWide) {
        return std::string(buffer.data(), strnlen(buffer.data(), buffer.size()));
    }
    // Only whole wide characters are kept. With a 2-byte wchar_t, a 10-byte name gives a 12-byte
    // buffer and 6 characters, which are then trimmed at the first zero.
    std::wstring wide(buffer.size() / sizeof(wchar_t), L'\0');
    std::memcpy(&wide[0], buffer.data(), wide.size() * sizeof(wchar_t));
    wide.resize(wcsnlen(wide.c_str(), wide.size()));
    return TarskBased::wide_to_utf8(wide.c_str());
}

}  // namespace

CDRFastScan::CDRFastScan() : CDRBaseScan(nullptr, nullptr, nullptr) {}

CDRFastScan::CDRFastScan(IDRFileSystem* fileSystem, IDRDataManager* dataManager, IDRTaskCtrl* task)
    : CDRBaseScan(fileSystem, dataManager, task), m_testIndex(CategoryOf(fileSystem))
{
}

CDRFastScan::~CDRFastScan() = default;

void* CDRFastScan::GetInterface(const char* name)
{
    IDRFileSystemDrv* self = this;
    return FindInterface(name, this, self, {{kIDRFileSystemDrvInterface, self}});
}

int CDRFastScan::WriteParameter(const char*, const void*, int) { return 0; }

void* CDRFastScan::ReadParameter(const char*, int*) { return nullptr; }

IDRFileSystem* CDRFastScan::GetFileSystem() { return CDRRefPtr<IDRFileSystem>(m_fileSystem).Detach(); }

bool CDRFastScan::IsFileNodeMine(IDRFileNode*) { return false; }

bool CDRFastScan::IsSameFileSystem(IDRFileSystem*) { return false; }

IDRFileNodeList* CDRFastScan::GetAllLeftFileNodes() { return nullptr; }

int CDRFastScan::GetScanBitmap(void*, int, bool&) { return 0; }

int CDRFastScan::SetScanBitmap(void*, int, bool) { return 0; }

int CDRFastScan::StartScan() { return 0; }

int CDRFastScan::Rebuild() { return 0; }

unsigned long long CDRFastScan::GetDataId(unsigned long long) { return 0; }

int CDRFastScan::SetDataId(unsigned long long, unsigned long long) { return 0; }

int CDRFastScan::GetScanStat(unsigned long long) { return 0; }

int CDRFastScan::SetScanStat(unsigned long long, int) { return 0; }

unsigned long long CDRFastScan::GetMaxScanIndex() { return 0; }

int CDRFastScan::SetMaxScanIndex(unsigned long long) { return 0; }

int CDRFastScan::InsertParserNode(IDRFileNode*) { return 0; }

IDRFileNode* CDRFastScan::GetNextParserNode(IDRFileNode*) { return nullptr; }

IDRFileNode* CDRFastScan::GetPreParserNode(IDRFileNode*) { return nullptr; }

IDRFileNode* CDRFastScan::GetFirstParserNode(IDRFileNode*) { return nullptr; }

IDRFileNode* CDRFastScan::GetLastParserNode(IDRFileNode*) { return nullptr; }

void CDRFastScan::RemoveParserNode(IDRFileNode*) {}

int CDRFastScan::SetOtherInfo(int, void*, int) { return 0; }

int CDRFastScan::GetOtherInfo(int, void*&, int&) { return 0; }

TEST_FILE_SYSTEM_DRV_INDEX CDRFastScan::GetTestFileSystemTypeIndex() { return m_testIndex; }

void CDRFastScan::SetTestFileSystemTypeIndex(TEST_FILE_SYSTEM_DRV_INDEX index) { m_testIndex = index; }

bool CDRFastScan::IsReady() { return true; }

bool CDRFastScan::IsComplete() { return false; }

void CDRFastScan::InsertListFileInfo(FILE_NODE_INFO**, int) {}

int CDRFastScan::AddFileNode(IDRFileNode*) { return 0; }

int CDRFastScan::DelFileNode(IDRFileNode*) { return 0; }

std::vector<uint8_t> CDRFastScan::MakeVolumeDescription(unsigned long long type, unsigned long long bootSector,
                                                        uint16_t imagePosition, ByteSpan image)
{
    // A length out of range yields an empty block, never a truncated one; 1003 is 1023 less the
    // 20-byte header.
    if (image.size < kMinImageSize || image.size > kMaxCustomDataSize - kDescriptionHeaderSize) return {};
    std::vector<uint8_t> block(kDescriptionHeaderSize + image.size, 0);
    // Bytes are stored low byte first: a type of 0x0102 puts 0x02 at byte 0 and 0x01 at byte 1,
    // and bytes 2 to 7 are zero.
    for (size_t i = 0; i < 8; ++i) {
        block[i] = static_cast<uint8_t>(type >> (8 * i));
        block[8 + i] = static_cast<uint8_t>(bootSector >> (8 * i));
    }
    // A 512-byte image stores 508, which is 0x01FC: 0xFC goes at byte 16 and 0x01 at byte 17.
    const size_t storedLength = image.size - kMinImageSize;
    block[16] = static_cast<uint8_t>(storedLength);
    block[17] = static_cast<uint8_t>(storedLength >> 8);
    block[18] = static_cast<uint8_t>(imagePosition);
    block[19] = static_cast<uint8_t>(imagePosition >> 8);
    std::memcpy(block.data() + kDescriptionHeaderSize, image.data, image.size);
    return block;
}

void CDRFastScan::ReportFoundFile(IDRFileInfo& record)
{
    CDRTaskCtrl* task = GetScanTask();
    if (!task) return;
    if (!m_maxFileSizeKnown) {
        m_maxFileSize = GetMaxFileSize(true);
        m_maxFileSizeKnown = true;
    }
    task->SetTaskStatDescrible(NameOf(record));
    task->SetTaskResult0(task->GetTaskResult0() + 1);
    const unsigned long long sizeBytes = record.GetFileSize();
    // A file whose size reaches the limit still counts in result 0 but adds no bytes to result 1.
    if (sizeBytes < m_maxFileSize) task->SetTaskResult1(task->GetTaskResult1() + sizeBytes);
}

std::string CDRFastScan::GetVolumeLabel()
{
    if (!m_fileSystem) return std::string();
    IDRFileSystem& fileSystem = *m_fileSystem;
    // The lambdas adapt each getter to VolumeText. The serial is read only when the volume name is
    // empty or could not be read.
    std::string label = VolumeText([&](char* buffer, int size) { return fileSystem.GetVolumName(buffer, size); });
    if (label.empty()) label = VolumeText([&](char* buffer, int size) { return fileSystem.GetSerialID(buffer, size); });
    return label;
}

CDRRefPtr<IDRFileInfo> CDRFastScan::MakeVolumeRecord(const char* fallbackName, unsigned long long sizeBytes,
                                                     const std::vector<uint8_t>& description)
{
    CDRRefPtr<IDRFileInfo> record = CDRRefPtr<IDRFileInfo>::Adopt(CreateFileInfo(kDRFileTypeFileSystemRoot));
    if (!record) return nullptr;
    std::string name = GetVolumeLabel();
    if (name.empty()) name = fallbackName;
    record->SetFileName(name.c_str(), static_cast<int>(name.size()));
    // Without a file system the position is sector 0.
    record->SetFilePosition(m_fileSystem ? m_fileSystem->GetStartSector() : 0);
    record->SetFilePositionType(0);
    record->SetFileSize(sizeBytes);
    record->SetFileType(kDRFileTypeFileSystemRoot);
    // An empty description leaves the record's custom data untouched.
    if (!description.empty()) record->SetCustomData(description.data(), static_cast<int>(description.size()));
    return record;
}

long long CDRFastScan::InsertVolumeRecord(IDRFileInfo& record)
{
    if (!m_dataManager) return -1;
    // The count and the insertion are one step: two volumes filed at once
    // must not both take the top level.
    m_dataManager->LockData(true);
    // The first volume filed into an empty manager goes to the top level. A second one finds a
    // count of at least 1 and goes under item 0.
    const long long parent = m_dataManager->GetItemCount() == 0 ? kDataManagerTopLevel : 0;
    const long long id = m_dataManager->Insert(parent, &record);
    m_dataManager->LockData(false);
    // A negative id leaves the record's own id as it was.
    if (id >= 0) record.SetFileID(static_cast<unsigned long long>(id));
    return id;
}

bool CDRFastScan::IsSameClusterVolume(IDRFileSystem& own, IDRFileSystem* other)
{
    // A null other is never the same volume. Each end is its boot sector plus its sector count:
    // own at 2048 + 1000 = 3048 and other at 2048 + 2000 = 4048 gives true, and the reverse gives
    // false.
    if (!other || other->GetFileSystemType() != own.GetFileSystemType() ||
        other->GetBytesPerSector() != own.GetBytesPerSector() ||
        other->GetSectorsPerCluser() != own.GetSectorsPerCluser() ||
        other->GetSectorOfFirstCluser(2) != own.GetSectorOfFirstCluser(2))
        return false;
    // Both ends are compared past the data start, which is the same sector.
    return other->GetBootSector() + other->GetCountSector() >= own.GetBootSector() + own.GetCountSector();
}

}  // namespace NORV
