#include "Scaner/CDRFat32FastScan.h"

#include <algorithm>

#include "Common/CDRTaskCtrl.h"
#include "DataRecoveryCommon/DRInterfaceNames.h"
#include "DataRecoveryCommon/DRUtility.h"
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

}  // namespace

CDRFat32FastScan::CDRFat32FastScan(IDRFileSystem* fileSystem, IDRDataManager* dataManager, IDRTaskCtrl* task)
    : CDRFatFamilyFastScan(fileSystem, dataManager, task, true, eFatRefiling::ShareStored),
      m_fats(fileSystem, m_bytesPerSector)
{
}

CDRFat32FastScan::~CDRFat32FastScan() = default;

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
    CDRFat32FolderWalk walk(
        *m_fileSystem, m_store,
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
    CDRFat32FolderWalk walk(
        *m_fileSystem, m_store, [this](IDRFileInfo& record) { ReportFoundFile(record); }, m_bytesPerSector);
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
    IDRFileParser* parser = node && node->GetNodeIndex() != kFatStoreNone ? ParserNodeInVolume(node) : nullptr;
    if (!parser) return -1;
    const unsigned long long position = node->GetNodePosition();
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
        m_store.InsertFileInfo(record, record->GetFileIndex(), record->GetParentPosition(), FiledProgress());
    }
}

CDRFatRecordStore::FileFiled CDRFat32FastScan::FiledProgress()
{
    return [this](IDRFileInfo& found) { ReportFoundFile(found); };
}

bool CDRFat32FastScan::IsFileNodeMine(IDRFileNode* node)
{
    if (!m_fileSystem || m_fileSystem->GetSectorOfFirstCluser(2) == 0) return false;
    unsigned long long dataSectors = 0;
    // Cluster 2 is normally the root folder, which the walk reads itself.
    return IsAtDataCluster(node, dataSectors) && dataSectors >= SectorsPerCluster();
}

void CDRFat32FastScan::SetFileSystemMode(eFileSystemDrvMode mode)
{
    CDRFatFamilyFastScan::SetFileSystemMode(mode);
    if (mode <= kMaxTrustingMode) m_fats.Trust();
}

unsigned long long CDRFat32FastScan::VolumeLengthSectors() const { return m_fats.TotalSectors(); }

CDRRefPtr<IDRFileInfo> CDRFat32FastScan::BuildVolumeRecord()
{
    return MakeOwnVolumeRecord(kFallbackName, kBpbBootOffset, ByteSpan(m_fats.Bpb()));
}

}  // namespace NORV
