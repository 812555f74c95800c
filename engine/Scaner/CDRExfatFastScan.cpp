/*
 * Runs the exFAT fast scan on the FAT-family base. The boot parameters are copied once at
 * construction. InitRebuild sizes the cluster marks from them and from the device size, and
 * StartScan then hands the store, the marks and the found-file callback to a CDRExfatFolderWalk
 * started at the root record. During carving, InsertParserNode checks each parser node's type and
 * byte position against the volume's layout, and it files directory blocks whose folder is not yet
 * read. ClusterOfPosition is the byte-to-cluster step that both paths rely on.
 */
#include "Scaner/CDRExfatFastScan.h"

#include <algorithm>

#include "ByteSpan.h"
#include "Common/CDRTaskCtrl.h"
#include "DataRecoveryCommon/DRInterfaceNames.h"
#include "DataRecoveryCommon/DRUtility.h"
#include "ExfatBootView.h"
#include "FileParser/IDRFileNode.h"
#include "FileSystem/IDRFileSystem.h"
#include "Scaner/CDRExfatFolderWalk.h"
#include "Scaner/IDRFileHandle.h"

namespace NORV {

namespace {

constexpr char kFallbackName[] = "Exfat";
const unsigned long long kTableBlock = MakeFileTypeId("ExFATFAT");
const unsigned long long kUpcaseBlock = MakeFileTypeId("char");
const unsigned long long kRootBlock = MakeFileTypeId("exroot");
const unsigned long long kDirectoryBlock = MakeFileTypeId("ExFDT");
const unsigned long long kDirectoryBlockDeleted = MakeFileTypeId("ExFDT", 1);
// The file system hands out the boot sector's bytes 64 to 109 at their own offsets.
constexpr size_t kBootParamBytes = CExfatBootView::kFieldsBytes;
constexpr uint16_t kBootImagePosition = 0;
// The up-case table of a freshly made volume starts at this cluster.
constexpr unsigned long long kUpcaseCluster = 4;
constexpr unsigned long long kFatEntryBytes = 4;
constexpr unsigned long long kFirstCluster = 2;

// Always returns kBootParamBytes bytes, left zero where GetBpb writes nothing or where there is no
// file system.
std::vector<uint8_t> BootParamsOf(IDRFileSystem* fileSystem)
{
    std::vector<uint8_t> params(kBootParamBytes, 0);
    if (fileSystem) fileSystem->GetBpb(params.data(), static_cast<int>(params.size()));
    return params;
}

}  // namespace

CDRExfatFastScan::CDRExfatFastScan(IDRFileSystem* fileSystem, IDRDataManager* dataManager, IDRTaskCtrl* task)
    : CDRFatFamilyFastScan(fileSystem, dataManager, task, false, eFatRefiling::ShareOrTakeOverOwn),
      m_bootParams(BootParamsOf(fileSystem))
{
}

CDRExfatFastScan::~CDRExfatFastScan() = default;

unsigned long long CDRExfatFastScan::VolumeLengthSectors() const
{
    const auto boot = CExfatBootView::FromVolume(ByteSpan(m_bootParams));
    return boot ? boot->VolumeLengthSectors() : 0;
}

// Runs once per object, because m_rebuildReady stays set. Example: a FAT of 8 sectors of 512 bytes
// indexes 1024 entries, and a boot sector counting 5000 clusters gives min(1024, 5002) = 1024. A
// 64 MiB device with 4096-byte clusters caps the count at 16386, so 1024 stays. Without a boot
// view the count stays 0, and the marks are reset to zero clusters.
void CDRExfatFastScan::InitRebuild()
{
    if (m_rebuildReady) return;
    const auto boot = CExfatBootView::FromVolume(ByteSpan(m_bootParams));
    m_fatEntryCount = 0;
    if (boot) {
        const unsigned long long fatEntries =
            static_cast<unsigned long long>(boot->FatLengthSectors()) * m_bytesPerSector / kFatEntryBytes;
        m_fatEntryCount = std::min(fatEntries, static_cast<unsigned long long>(boot->ClusterCount()) + kFirstCluster);
        // Clusters past the device hold nothing to walk; a boot sector that
        // claims more must not size the marks.
        CDRRefPtr<IDRFileHandle> handle = CDRRefPtr<IDRFileHandle>::Adopt(GetFileHandle());
        const unsigned long long clusterBytes = SectorsPerCluster() * static_cast<unsigned long long>(m_bytesPerSector);
        if (handle && handle->GetSize() > 0 && clusterBytes > 0)
            m_fatEntryCount = std::min(
                m_fatEntryCount, static_cast<unsigned long long>(handle->GetSize()) / clusterBytes + kFirstCluster);
    }
    m_marks.Reset(m_fatEntryCount, GetScanTask());
    m_rebuildReady = true;
}

// InitRebuild must size the marks before the walk sets any of them. The walk's own result is
// dropped: any walk, stopped or not, leads to a return of 0 and sets the remaining work to 0.
int CDRExfatFastScan::StartScan()
{
    CDRTaskCtrl* task = GetScanTask();
    if (!task || !m_fileSystem) return -1;
    task->SetTaskSubStep(task->GetTaskSubStep() + 1);
    InitRebuild();
    m_store.InsertRootItem();
    CDRExfatFolderWalk walk(
        *m_fileSystem, m_store, m_marks, task, [this](IDRFileInfo& record) { ReportFoundFile(record); },
        m_bytesPerSector, m_fatEntryCount);
    CDRRefPtr<IDRFileInfo> root = walk.MakeRootRecord(static_cast<unsigned long long>(m_store.GetFileSystemIndex()));
    if (!root) return -1;
    walk.Walk(*root);
    task->SetTaskLeft(0);
    return 0;
}

int CDRExfatFastScan::EndRebuild()
{
    m_store.ClearOther();
    return 0;
}

// Example: 512-byte sectors, 8 sectors per cluster and cluster 2 at sector 2048 (byte 1048576).
// Position 1056768 gives (1056768 - 1048576) / 4096 + 2 = 4. A zero cluster size, or a position
// before the data area, gives kFatStoreNone.
unsigned long long CDRExfatFastScan::ClusterOfPosition(unsigned long long position) const
{
    const unsigned long long bytesPerSector = static_cast<unsigned long long>(m_bytesPerSector);
    const unsigned long long clusterBytes = SectorsPerCluster() * bytesPerSector;
    const unsigned long long dataStart = m_fileSystem ? m_fileSystem->GetSectorOfFirstCluser(2) * bytesPerSector : 0;
    if (clusterBytes == 0 || position < dataStart) return kFatStoreNone;
    return (position - dataStart) / clusterBytes + kFirstCluster;
}

int CDRExfatFastScan::InsertParserNode(IDRFileNode* node)
{
    if (!m_fileSystem || !ParserNodeInVolume(node)) return -1;
    const unsigned long long position = node->GetNodePosition();
    const unsigned long long bytesPerSector = static_cast<unsigned long long>(m_bytesPerSector);
    const unsigned long long type = node->GetNodeType();
    if (type == kTableBlock) {
        const auto boot = CExfatBootView::FromVolume(ByteSpan(m_bootParams));
        const unsigned long long fatOffset = boot ? boot->FatOffsetSectors() : 0;
        // The FAT starts FatOffsetSectors after the boot sector's own sector; for example, boot
        // sector 0, offset 128 and 512-byte sectors give byte 65536.
        return position == (fatOffset + m_fileSystem->GetBootSector()) * bytesPerSector ? 2 : -1;
    }
    if (type == kUpcaseBlock)
        return position == m_fileSystem->GetSectorOfFirstCluser(kUpcaseCluster) * bytesPerSector ? 2 : -1;
    const bool rootBlock = type == kRootBlock;
    // The root block is filed at most once, and after that it always answers 0.
    if (rootBlock && position == m_fileSystem->GetSectorOfFirstCluser(m_store.RootCluster()) * bytesPerSector) {
        if (!m_store.IsFolderRead(m_store.RootCluster())) {
            InsertFdtFileNode(*node);
            m_store.SetFolderRead(m_store.RootCluster());
        }
        return 0;
    }
    if (!rootBlock && type != kDirectoryBlock && type != kDirectoryBlockDeleted) return -1;
    if (!IsFileNodeMine(node)) return -1;
    unsigned long long cluster = node->GetNodeIndex();
    // A node without an index is placed by the cluster its byte position falls in.
    if (cluster == kFatStoreNone) cluster = ClusterOfPosition(position);
    // As for FAT32: a folder known only from an entry or a placeholder still needs its block.
    if (m_store.IsFolderRead(cluster)) return rootBlock ? 1 : 0;
    InsertFdtFileNode(*node);
    m_store.SetFolderRead(cluster);
    return 4;
}

// Asks the node for records by index until one is missing or is not an IDRFileInfo. Record 0 is
// filed with no parent cluster, and every later record is filed under the cluster holding the
// block itself.
void CDRExfatFastScan::InsertFdtFileNode(IDRFileNode& node)
{
    const unsigned long long blockCluster = ClusterOfPosition(node.GetNodePosition());
    for (int i = 0;; ++i) {
        CDRRefPtr<IDRUnknown> object = CDRRefPtr<IDRUnknown>::Adopt(node.GetFileInfos(i));
        IDRFileInfo* record = dynamic_cast<IDRFileInfo*>(object.Get());
        if (!record) return;
        // The parser puts the block's own folder first, at a byte position.
        unsigned long long own = record->GetFilePosition();
        // A position of type 2 is a byte offset and is turned into its cluster; positions of other
        // types are passed on as they are.
        if (record->GetFilePositionType() == 2) own = ClusterOfPosition(own);
        m_store.InsertFileInfo(record, own, i == 0 ? kFatStoreNone : blockCluster, nullptr);
    }
}

bool CDRExfatFastScan::IsFileNodeMine(IDRFileNode* node)
{
    unsigned long long dataSectors = 0;
    return IsAtDataCluster(node, dataSectors);
}

CDRRefPtr<IDRFileInfo> CDRExfatFastScan::BuildVolumeRecord()
{
    return MakeOwnVolumeRecord(kFallbackName, kBootImagePosition, ByteSpan(m_bootParams));
}

}  // namespace NORV
