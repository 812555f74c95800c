/*
 * Implements the part shared by the FAT-family fast scans. The constructor takes the sector size,
 * using 512 when the file system gives none. It then builds the record store around the root
 * cluster and hands it two callbacks that make and file the volume record through the derived
 * scan. Listed entries, the volume index and the volume record all pass straight through to that
 * store. The two node checks only compare a node's position with the scan's range and with the
 * volume's data area.
 */
#include "Scaner/CDRFatFamilyFastScan.h"

#include "FileParser/IDRFileNode.h"
#include "FileParser/IDRFileParser.h"
#include "FileSystem/IDRFileSystem.h"

namespace NORV {

namespace {

int BytesPerSectorOf(IDRFileSystem* fileSystem)
{
    const int bytes = fileSystem ? fileSystem->GetBytesPerSector() : 0;
    // A missing file system or a size of zero or below falls back to 512, so IsAtDataCluster never
    // divides by zero.
    return bytes > 0 ? bytes : 512;
}

unsigned long long RootClusterOf(IDRFileSystem* fileSystem)
{
    return fileSystem ? fileSystem->GetRootCluser() : kFatStoreNone;
}

}  // namespace

// The store calls these lambdas only from GetFileSystemFileInfo, never from its constructor, so
// the pure virtual BuildVolumeRecord is reached only after the derived scan exists.
CDRFatFamilyFastScan::CDRFatFamilyFastScan(IDRFileSystem* fileSystem, IDRDataManager* dataManager, IDRTaskCtrl* task,
                                           bool systemFolders, eFatRefiling refiling)
    : CDRVolumeFastScan(fileSystem, dataManager, task),
      m_bytesPerSector(BytesPerSectorOf(fileSystem)),
      m_store(dataManager, RootClusterOf(fileSystem),
              {[this] { return BuildVolumeRecord(); },
               [this](IDRFileInfo& record) { return InsertVolumeRecord(record); }, systemFolders},
              refiling)
{
}

CDRFatFamilyFastScan::~CDRFatFamilyFastScan() = default;

CDRFatRecordStore::FileFiled CDRFatFamilyFastScan::FiledProgress() { return nullptr; }

unsigned long long CDRFatFamilyFastScan::SectorsPerCluster() const
{
    const int sectors = m_fileSystem ? m_fileSystem->GetSectorsPerCluser() : 0;
    // Zero means no cluster geometry, and IsAtDataCluster then rejects every node.
    return sectors > 0 ? static_cast<unsigned long long>(sectors) : 0;
}

IDRFileParser* CDRFatFamilyFastScan::ParserNodeInVolume(IDRFileNode* node)
{
    IDRFileParser* parser = dynamic_cast<IDRFileParser*>(node);
    if (!parser) return nullptr;
    const unsigned long long position = node->GetNodePosition();
    unsigned long long start = 0;
    unsigned long long end = 0;
    GetStartEnd(start, end);
    // Both ends of the range are inclusive; a node outside it, or any parser that is not
    // node-type, gives null.
    if (position < start || position > end || parser->GetParserType() != FILE_PARSER_TYPE_NODE) return nullptr;
    return parser;
}

bool CDRFatFamilyFastScan::IsAtDataCluster(IDRFileNode* node, unsigned long long& dataSectors) const
{
    if (!node || !m_fileSystem) return false;
    const unsigned long long sectorsPerCluster = SectorsPerCluster();
    if (sectorsPerCluster == 0) return false;
    const unsigned long long dataStart = m_fileSystem->GetSectorOfFirstCluser(2);
    // For example, with the data area at sector 2048 and 8 sectors per cluster, a node at byte
    // 1056768 is sector 2064; 16 is a multiple of 8, so the node is accepted with dataSectors 16,
    // while sector 2060 is rejected.
    const unsigned long long sector = node->GetNodePosition() / static_cast<unsigned long long>(m_bytesPerSector);
    const unsigned long long volumeEnd = m_fileSystem->GetBootSector() + m_fileSystem->GetCountSector();
    if (sector < dataStart || sector >= volumeEnd || (sector - dataStart) % sectorsPerCluster != 0) return false;
    dataSectors = sector - dataStart;
    return true;
}

void CDRFatFamilyFastScan::InsertListFileInfo(FILE_NODE_INFO** entries, int count)
{
    if (!entries) return;
    // The progress callback is fetched once for the whole batch, and null entries or entries
    // without a record are skipped.
    const CDRFatRecordStore::FileFiled progress = FiledProgress();
    for (int i = 0; i < count; ++i) {
        FILE_NODE_INFO* entry = entries[i];
        if (!entry || !entry->record) continue;
        m_store.InsertFileInfo(entry->record, entry->index, entry->parentIndex, progress);
    }
}

bool CDRFatFamilyFastScan::IsSameFileSystem(IDRFileSystem* other)
{
    return m_fileSystem && IsSameClusterVolume(*m_fileSystem, other);
}

long long CDRFatFamilyFastScan::GetFileSystemIndex() { return m_store.GetFileSystemIndex(); }

void CDRFatFamilyFastScan::SetFileSystemIndex(long long index) { m_store.SetFileSystemIndex(index); }

IDRFileInfo* CDRFatFamilyFastScan::GetFileSystemFileInfo() { return m_store.GetFileSystemFileInfo(); }

void CDRFatFamilyFastScan::SetFileSystemFileInfo(IDRFileInfo* record) { m_store.SetFileSystemFileInfo(record); }

}  // namespace NORV
