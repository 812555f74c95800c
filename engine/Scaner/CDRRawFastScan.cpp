/*
 * Drives a range that has no recognised file system. It refuses parser nodes, reports itself
 * complete at once and does nothing on rebuild. Its volume record is taken from the cache, then
 * from the data manager under the stored index, and is otherwise made as "RAW" with serial 0 and
 * four zero boot bytes and filed, which records the new index.
 */
#include "Scaner/CDRRawFastScan.h"

#include <cstdint>

#include "DataManager/IDRDataManager.h"
#include "FileInfo/IDRFileInfo.h"

namespace NORV {

namespace {

// The name of a range whose file system has neither volume name nor serial.
constexpr char kRawVolumeName[] = "RAW";

// A raw range has no boot image: the description carries 4 zero bytes.
const uint8_t kNoBootImage[4] = {};

}  // namespace

CDRRawFastScan::CDRRawFastScan(IDRFileSystem* fileSystem, IDRDataManager* dataManager, IDRTaskCtrl* task)
    : CDRVolumeFastScan(fileSystem, dataManager, task)
{
}

CDRRawFastScan::~CDRRawFastScan() = default;

int CDRRawFastScan::InsertParserNode(IDRFileNode*) { return -1; }

bool CDRRawFastScan::IsComplete() { return true; }

int CDRRawFastScan::EndRebuild() { return 0; }

long long CDRRawFastScan::GetFileSystemIndex() { return m_fileSystemIndex; }

void CDRRawFastScan::SetFileSystemIndex(long long index) { m_fileSystemIndex = index; }

IDRFileInfo* CDRRawFastScan::GetFileSystemFileInfo()
{
    // A record filed earlier is reused before a new one is made, so the volume is not filed twice.
    if (!m_volumeRecord) m_volumeRecord = FindFiledRecord();
    if (!m_volumeRecord) m_volumeRecord = MakeRecord();
    // The temporary copy's reference is detached to the caller, while m_volumeRecord keeps its
    // own.
    return CDRRefPtr<IDRFileInfo>(m_volumeRecord).Detach();
}

void CDRRawFastScan::SetFileSystemFileInfo(IDRFileInfo* record)
{
    if (!record) return;
    m_volumeRecord = CDRRefPtr<IDRFileInfo>::Share(record);
}

CDRRefPtr<IDRFileInfo> CDRRawFastScan::FindFiledRecord()
{
    // An index of -1 means that nothing has been filed yet.
    if (m_fileSystemIndex == -1 || !m_dataManager) return nullptr;
    // Adopt takes over the reference GetFileInfo returns; a record that is gone yields null.
    return CDRRefPtr<IDRFileInfo>::Adopt(m_dataManager->GetFileInfo(m_fileSystemIndex));
}

CDRRefPtr<IDRFileInfo> CDRRawFastScan::MakeRecord()
{
    CDRRefPtr<IDRFileInfo> record =
        MakeOwnVolumeRecord(kRawVolumeName, 0, ByteSpan(kNoBootImage, sizeof(kNoBootImage)));
    // The index changes only when a record was made, so a failure leaves -1 and a later call tries
    // again.
    if (record) m_fileSystemIndex = InsertVolumeRecord(*record);
    return record;
}

}  // namespace NORV
