#include "Scaner/CDRFat32FastScan.h"

#include <algorithm>

#include "Common/CDRTaskCtrl.h"
#include "DataRecoveryCommon/DRUtility.h"
#include "DataRecoveryCommon/DRInterfaceNames.h"
#include "FileParser/IDRFileNode.h"
#include "FileParser/IDRFileParser.h"
#include "FileSystem/IDRFileSystem.h"
#include "Scaner/CDRFat32FolderWalk.h"

namespace NORV {

namespace {

constexpr char kFallbackName[] = "FAT32";
const unsigned long long kDirectoryBlock = MakeFileTypeId("FAT32FDT");
const unsigned long long kTableBlock = MakeFileTypeId("FAT32FAT");
// The boot parameter block is the boot sector's bytes from this offset.
constexpr uint16_t kBpbBootOffset = 11;
// Modes up to this one come from listed volumes and tests that trust the boot sector.
constexpr int kMaxTrustingMode = 127;
constexpr int kMaxFatConfirmingMode = 63;

int BytesPerSectorOf(IDRFileSystem* fileSystem)
{
    const int bytes = fileSystem ? fileSystem->GetBytesPerSector() : 0;
    return bytes > 0 ? bytes : 512;
}

unsigned long long RootClusterOf(IDRFileSystem* fileSystem)
{
    return fileSystem ? fileSystem->GetRootCluser() : kFatStoreNone;
}

}  // namespace

CDRFat32FastScan::CDRFat32FastScan(IDRFileSystem* fileSystem, IDRDataManager* dataManager, IDRTaskCtrl* task)
    : CDRFastScan(fileSystem, dataManager, task),
      m_bytesPerSector(BytesPerSectorOf(fileSystem)),
      m_fats(fileSystem, m_bytesPerSector),
      m_store(dataManager, RootClusterOf(fileSystem),
              {[this] { return BuildVolumeRecord(); }, [this](IDRFileInfo& record) { return InsertVolumeRecord(record); },
               true},
              eFatRefiling::ShareStored)
{
}

CDRFat32FastScan::~CDRFat32FastScan() = default;

unsigned long long CDRFat32FastScan::SectorsPerCluster() const
{
    const int sectors = m_fileSystem ? m_fileSystem->GetSectorsPerCluser() : 0;
    return sectors > 0 ? static_cast<unsigned long long>(sectors) : 0;
}

void CDRFat32FastScan::InitRebuild()
{
    if (m_rebuildReady) return;
    m_fats.Prepare();
    m_rebuildReady = true;
}

int CDRFat32FastScan::StartScan()
{
    CDRTaskCtrl* task = GetScanTask();
    if (!task || !m_fileSystem) return -1;
    task->SetTaskSubStep(task->GetTaskSubStep() + 1);
    InitRebuild();
    StartProgress(*task);
    CDRFat32FolderWalk walk(*m_fileSystem, m_store,
                            [this, task](IDRFileInfo& record) {
                                ReportFoundFile(record);
                                CountDown(*task, record);
                            },
                            m_bytesPerSector);
    CDRRefPtr<IDRFileInfo> root = walk.MakeRootRecord(m_store.GetFolderDataId(m_store.RootCluster()));
    if (!root) return -1;
    walk.Walk(*root, true);
    task->SetTaskLeft(0);
    m_scanDone = true;
    return 0;
}

void CDRFat32FastScan::StartProgress(CDRTaskCtrl& task)
{
    // The walk passes the volume's files: their clusters are the work to do,
    // the volume's used clusters (all of them when its free space is unknown).
    const unsigned long long clusterBytes = SectorsPerCluster() * static_cast<unsigned long long>(m_bytesPerSector);
    const unsigned long long clusters = m_fileSystem->GetCountCluser();
    const unsigned long long freeClusters = clusterBytes > 0 ? m_fileSystem->GetFreeSpaceSize() / clusterBytes : 0;
    m_clusterBytes = clusterBytes;
    m_leftClusters = freeClusters < clusters ? clusters - freeClusters : clusters;
    task.SetTaskCount(m_leftClusters);
    task.SetTaskLeft(m_leftClusters);
}

void CDRFat32FastScan::CountDown(CDRTaskCtrl& task, IDRFileInfo& record)
{
    if (m_clusterBytes == 0 || record.GetIsFileDeleted() != 0) return;
    // FAT32 sizes are 32-bit: the sum cannot wrap.
    const unsigned long long clusters = (record.GetFileSize() + m_clusterBytes - 1) / m_clusterBytes;
    // One unit stays until the walk has ended.
    m_leftClusters =
        clusters < m_leftClusters ? m_leftClusters - clusters : std::min<unsigned long long>(m_leftClusters, 1);
    task.SetTaskLeft(m_leftClusters);
}

void CDRFat32FastScan::ReadRoot()
{
    if (!m_fileSystem) return;
    CDRFat32FolderWalk walk(*m_fileSystem, m_store, [this](IDRFileInfo& record) { ReportFoundFile(record); },
                            m_bytesPerSector);
    CDRRefPtr<IDRFileInfo> root = walk.MakeRootRecord(m_store.GetFolderDataId(m_store.RootCluster()));
    // A folder of the root whose block was never carved is still read through
    // its chain; folders already filed from their blocks are only named.
    if (root) walk.Walk(*root, true);
}

int CDRFat32FastScan::EndRebuild()
{
    if (!m_scanDone) ReadRoot();
    m_store.ClearOther();
    return 0;
}

int CDRFat32FastScan::InsertParserNode(IDRFileNode* node)
{
    IDRFileParser* parser = dynamic_cast<IDRFileParser*>(node);
    if (!parser || node->GetNodeIndex() == kFatStoreNone) return -1;
    const unsigned long long position = node->GetNodePosition();
    unsigned long long start = 0;
    unsigned long long end = 0;
    GetStartEnd(start, end);
    if (position < start || position > end || parser->GetParserType() != FILE_PARSER_TYPE_NODE) return -1;
    const unsigned long long type = node->GetNodeType();
    if (type == kTableBlock) return m_fats.TakeFatBlock(position, parser->GetMaxFileSize());
    if (type != kDirectoryBlock || !IsFileNodeMine(node)) return -1;
    // A folder known only from an entry or a placeholder still needs its
    // block: only one whose entries were filed already is passed over.
    if (m_store.IsFolderRead(node->GetNodeIndex())) return 5;
    InsertFdtFileNode(*node);
    m_store.SetFolderRead(node->GetNodeIndex());
    if (m_fats.ConfirmState() < 0) m_fats.CheckConfirmFat();
    if (m_mode > kMaxFatConfirmingMode) return 4;
    return m_fats.ConfirmState() > kFat32FatFits ? 0 : 4;
}

void CDRFat32FastScan::InsertFdtFileNode(IDRFileNode& node)
{
    for (int i = 0;; ++i) {
        CDRRefPtr<IDRUnknown> object = CDRRefPtr<IDRUnknown>::Adopt(node.GetFileInfos(i));
        IDRFileInfo* record = dynamic_cast<IDRFileInfo*>(object.Get());
        if (!record) return;
        m_store.InsertFileInfo(record, record->GetFileIndex(), record->GetParentPosition(),
                               [this](IDRFileInfo& found) { ReportFoundFile(found); });
    }
}

void CDRFat32FastScan::InsertListFileInfo(FILE_NODE_INFO** entries, int count)
{
    if (!entries) return;
    for (int i = 0; i < count; ++i) {
        FILE_NODE_INFO* entry = entries[i];
        if (!entry || !entry->record) continue;
        m_store.InsertFileInfo(entry->record, entry->index, entry->parentIndex,
                               [this](IDRFileInfo& found) { ReportFoundFile(found); });
    }
}

bool CDRFat32FastScan::IsFileNodeMine(IDRFileNode* node)
{
    if (!node || !m_fileSystem) return false;
    const unsigned long long sectorsPerCluster = SectorsPerCluster();
    const unsigned long long dataStart = m_fileSystem->GetSectorOfFirstCluser(2);
    if (sectorsPerCluster == 0 || dataStart == 0) return false;
    const unsigned long long sector = node->GetNodePosition() / static_cast<unsigned long long>(m_bytesPerSector);
    const unsigned long long volumeEnd = m_fileSystem->GetBootSector() + m_fileSystem->GetCountSector();
    if (sector < dataStart || sector >= volumeEnd || (sector - dataStart) % sectorsPerCluster != 0) return false;
    // Cluster 2 is normally the root folder, which the walk reads itself.
    return sector - dataStart >= sectorsPerCluster;
}

bool CDRFat32FastScan::IsSameFileSystem(IDRFileSystem* other)
{
    return m_fileSystem && IsSameClusterVolume(*m_fileSystem, other);
}

long long CDRFat32FastScan::GetFileSystemIndex()
{
    return m_store.GetFileSystemIndex();
}

void CDRFat32FastScan::SetFileSystemIndex(long long index)
{
    m_store.SetFileSystemIndex(index);
}

IDRFileStream* CDRFat32FastScan::GetFileNodeStream(IDRFileNode*)
{
    return nullptr;
}

IDRShareMemory* CDRFat32FastScan::ReadBuffer(unsigned long long, int, ENUM_FS_DRV_READ_WAY)
{
    return nullptr;
}

int CDRFat32FastScan::GetStartEnd(unsigned long long& start, unsigned long long& end)
{
    start = end = 0;
    if (!m_fileSystem) return -1;
    const unsigned long long bytesPerSector = static_cast<unsigned long long>(m_bytesPerSector);
    start = m_fileSystem->GetStartSector() * bytesPerSector;
    end = start + m_fats.TotalSectors() * bytesPerSector;
    return 0;
}

int CDRFat32FastScan::GetPhysicalMaxMin(unsigned long long& start, unsigned long long& end)
{
    return GetStartEnd(start, end);
}

eFileSystemDrvMode CDRFat32FastScan::GetFileSystemMode()
{
    return m_mode;
}

void CDRFat32FastScan::SetFileSystemMode(eFileSystemDrvMode mode)
{
    m_mode = mode;
    if (mode <= kMaxTrustingMode) m_fats.Trust();
}

IDRFileInfo* CDRFat32FastScan::GetFileSystemFileInfo()
{
    return m_store.GetFileSystemFileInfo();
}

void CDRFat32FastScan::SetFileSystemFileInfo(IDRFileInfo* record)
{
    m_store.SetFileSystemFileInfo(record);
}

CDRRefPtr<IDRFileInfo> CDRFat32FastScan::BuildVolumeRecord()
{
    if (!m_fileSystem) return nullptr;
    const std::vector<uint8_t>& bpb = m_fats.Bpb();
    const std::vector<uint8_t> description =
        MakeVolumeDescription(static_cast<unsigned long long>(m_fileSystem->GetFileSystemType()),
                              m_fileSystem->GetBootSector(), kBpbBootOffset, ByteSpan(bpb));
    return CDRFastScan::MakeVolumeRecord(
        kFallbackName, m_fats.TotalSectors() * static_cast<unsigned long long>(m_bytesPerSector), description);
}

}  // namespace NORV
