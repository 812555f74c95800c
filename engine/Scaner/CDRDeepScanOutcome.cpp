// What the scan orchestrator does with the parsers that ended: carved files
// are filed in the data manager, boot sectors become drivers of possibly lost
// volumes, structure nodes join node groups. All of it runs on the parser thread.
#include <cstring>
#include <string>

#include "FileSystem/IDRFileSystemMgr.h"
#include "Scaner/CDRDeepScan.h"
#include "TarskBased/TarskUtf8.h"

namespace NORV {

namespace {

// The buffer is two bytes longer than the read and starts zeroed, so even a name filling all 514
// bytes keeps zero bytes after it.
constexpr int kNameBufferBytes = 516;
constexpr int kNameReadBytes = 514;
constexpr unsigned long long kWideNameCode = 2;

using Lock = std::lock_guard<std::recursive_mutex>;

// Any failure to read the name gives an empty string. Other names are cut at their first zero
// byte, at most 514 bytes.
std::string NameOf(IDRFileInfo& record)
{
    char buffer[kNameBufferBytes] = {};
    if (record.GetFileName(buffer, kNameReadBytes) != 0) return std::string();
    if (record.GetFileNameCodeType() != kWideNameCode) return std::string(buffer, strnlen(buffer, kNameReadBytes));
    // Only whole wchar_t units are copied into the zeroed array, which leaves room for a
    // terminator. With a 4-byte wchar_t, 512 bytes fill 128 of its 130 elements, so the string
    // ends in zeros.
    wchar_t wide[kNameBufferBytes / sizeof(wchar_t) + 1] = {};
    std::memcpy(wide, buffer, kNameReadBytes - kNameReadBytes % sizeof(wchar_t));
    return TarskBased::wide_to_utf8(wide);
}

}  // namespace

// Reached on the parser thread through NotifyParserStat. It gives -1 only when there is no parser
// or no registry; every parser type otherwise gets 0.
int CDRDeepScan::ParserStatCheck(IDRFileParser* parser)
{
    if (!parser || !m_registry) return -1;
    const int status = parser->GetParserStat();
    switch (parser->GetParserType()) {
    // Boot parsers are checked whatever their status.
    case FILE_PARSER_TYPE_BOOT: CheckBootNode(parser); break;
    case FILE_PARSER_TYPE_NODE: {
        IDRFileNode* node = dynamic_cast<IDRFileNode*>(parser);
        CDRRefPtr<IDRFileNodeList> group = CDRRefPtr<IDRFileNodeList>::Adopt(node ? node->GetGroupList() : nullptr);
        // A node counts toward its group's ready total once it has ended or completed.
        if (!group || !(status & (PARSER_STAT_END | PARSER_STAT_COMPLETE))) break;
        group->AddReadyNodeNum(1);
        // A node that ended unconfirmed leaves its group.
        if (!(status & PARSER_STAT_COMPLETE)) {
            // held is shared from the node and lives to the end of this block, across the removal
            // from the group.
            CDRRefPtr<IDRFileNode> held = CDRRefPtr<IDRFileNode>::Share(node);
            group->RemoveNode(node);
        }
        break;
    }
    case FILE_PARSER_TYPE_FILE:
        if (status & PARSER_STAT_COMPLETE) FileCarvedRecord(*parser);
        break;
    default: break;
    }
    return 0;
}

// Only completely parsed files arrive here.
void CDRDeepScan::FileCarvedRecord(IDRFileParser& parser)
{
    CDRRefPtr<IDRUnknown> info = CDRRefPtr<IDRUnknown>::Adopt(parser.GetFileInfo());
    IDRFileInfo* record = dynamic_cast<IDRFileInfo*>(info.Get());
    if (!record || !m_dataManager) return;
    // A file that would run past the device is no file found whole: cut at
    // the device's end it would still be wrong, so it is not filed.
    const unsigned long long deviceBytes = GetMaxFileSize(true);
    const unsigned long long bytesPerSector = static_cast<unsigned long long>(m_fileSystem->GetBytesPerSector());
    unsigned long long startByte = 0, endByte = 0;
    // The start is a sector number times bytes per sector. For example, sector 1000 at 512 bytes
    // gives 512000; a 4096-byte size ends at 516096, which must not exceed the device size. Any
    // overflow drops the record.
    if (__builtin_mul_overflow(record->GetFilePosition(), bytesPerSector, &startByte) ||
        __builtin_add_overflow(startByte, record->GetFileSize(), &endByte) || endByte > deviceBytes) {
        return;
    }
    // Only records still carrying kDRNoId are counted and inserted.
    if (record->GetFileID() != kDRNoId) return;
    ReportProgress(*record);
    // Records are filed under the raw file type index of the parser's format.
    m_dataManager->Insert(m_fileSystem->GetRawFileTypeIndex(parser.GetFileFormatType()), record);
}

void CDRDeepScan::ReportProgress(IDRFileInfo& record)
{
    CDRTaskCtrl* task = GetScanTask();
    if (!task) return;
    // Result0 counts filed files and Result1 sums their sizes.
    task->SetTaskStatDescrible(NameOf(record));
    task->SetTaskResult0(task->GetTaskResult0() + 1);
    task->SetTaskResult1(task->GetTaskResult1() + record.GetFileSize());
}

// A boot node offers two file infos. Each one becomes a driver plus a boot byte offset, and the
// offset stays ~0ull when no driver or offset could be made.
int CDRDeepScan::CheckBootNode(IDRFileParser* parser)
{
    IDRFileNode* node = dynamic_cast<IDRFileNode*>(parser);
    if (!node) return -1;
    const unsigned long long type = static_cast<unsigned long long>(parser->GetFileSystemType());
    CDRRefPtr<IDRUnknown> info0 = CDRRefPtr<IDRUnknown>::Adopt(node->GetFileInfos(0));
    CDRRefPtr<IDRUnknown> info1 = CDRRefPtr<IDRUnknown>::Adopt(node->GetFileInfos(1));
    IDRFileInfo* r0 = dynamic_cast<IDRFileInfo*>(info0.Get());
    IDRFileInfo* r1 = dynamic_cast<IDRFileInfo*>(info1.Get());
    unsigned long long o0 = ~0ull;
    unsigned long long o1 = ~0ull;
    CDRRefPtr<IDRFileSystemDrv> d0 = CDRRefPtr<IDRFileSystemDrv>::Adopt(GetFileSystemDrvFileInfo(r0, o0));
    CDRRefPtr<IDRFileSystemDrv> d1 = CDRRefPtr<IDRFileSystemDrv>::Adopt(GetFileSystemDrvFileInfo(r1, o1));
    for (IDRFileSystemDrv* driver : {d0.Get(), d1.Get()}) {
        if (!driver) continue;
        // Both drivers are marked as found from a boot sector before any duplicate check.
        driver->SetFileSystemMode(
            static_cast<eFileSystemDrvMode>(driver->GetFileSystemMode() | kFileSystemDrvModeFromBoot));
        driver->SetTestFileSystemTypeIndex(TEST_FILE_SYSTEM_DRV_INDEX_Boot);
    }
    bool entered = false;
    auto enter = [&](IDRFileSystemDrv* driver, unsigned long long offset) {
        // A driver without a usable offset is never entered.
        if (!driver || offset == ~0ull) return;
        EnterDriver(type, offset, driver);
        entered = true;
    };
    bool found = false;
    unsigned long long oldType = ~0ull;
    // If the second offset is already a known boot, only the second driver may enter: when the
    // boot held there has another type, or when this driver duplicates nothing cached.
    if (d1 && GetOldBoot(o1, found, oldType) && found) {
        if (oldType != type || !CheckBootDup(d1.Get(), o1, type)) enter(d1.Get(), o1);
    } else if (!CheckBootDup(d1.Get(), o1, type) && !CheckBootDup(d0.Get(), o0, type)) {
        enter(d0.Get(), o0);
        enter(d1.Get(), o1);
    }
    return entered ? 0 : -1;
}

void CDRDeepScan::EnterDriver(unsigned long long type, unsigned long long offset, IDRFileSystemDrv* driver)
{
    // The cache entry and both boot records are made under one lock, so other threads see them
    // together.
    Lock lock(m_driverCacheLock);
    AddCacheMapVecFSDrv(type, offset, TEST_FILE_SYSTEM_DRV_INDEX_Boot, driver);
    Insert2OldBootOffset(offset);
    Insert2OldBootNode(offset, driver);
}

IDRFileSystemDrv* CDRDeepScan::GetFileSystemDrvFileInfo(IDRFileInfo* record, unsigned long long& bootOffset)
{
    if (!record || !m_dataManager) return nullptr;
    CDRRefPtr<IDRUnknown> device = CDRRefPtr<IDRUnknown>::Adopt(m_dataManager->GetDevice());
    CDRRefPtr<IDRFileSystemMgr> fileSystems = CDRRefPtr<IDRFileSystemMgr>::Adopt(GetFileSystemMgr());
    if (!device || !fileSystems) return nullptr;
    CDRRefPtr<IDRFileSystem> volume = CDRRefPtr<IDRFileSystem>::Adopt(fileSystems->GetFileSystem(device.Get(), record));
    CDRRefPtr<IDRFileSystemDrvMgr> drivers = CDRRefPtr<IDRFileSystemDrvMgr>::Adopt(GetFileSystemDrvMgr());
    if (!volume || !drivers) return nullptr;
    FileSystemDrvCreateFunc create = drivers->GetFileSystemDrvCreateFunc(volume->GetFileSystemType());
    if (!create) return nullptr;
    const unsigned long long start = volume->GetStartSector();
    // The driver covers the volume's sectors from its start to start plus count.
    IDRFileSystemDrv* driver =
        create(volume.Get(), m_dataManager.Get(), m_task.Get(), start, start + volume->GetCountSector());
    unsigned long long offset = 0;
    // bootOffset is written only when the byte offset does not overflow. The driver is returned
    // either way, so a caller's ~0ull then marks the pair as unusable.
    if (!__builtin_mul_overflow(volume->GetBootSector(), static_cast<unsigned long long>(volume->GetBytesPerSector()),
                                &offset)) {
        bootOffset = offset;
    }
    return driver;
}

bool CDRDeepScan::CheckBootDup(IDRFileSystemDrv* driver, unsigned long long offset, unsigned long long type)
{
    // A missing driver is never a duplicate.
    if (!driver) return false;
    // The first cache is asked first; the filter is consulted only when that finds nothing.
    if (CDRRefPtr<IDRFileSystemDrv>::Adopt(CheckFirstCacheDuplicate(type, offset, driver))) return true;
    return m_filter && m_filter->CheckDuplicate(type, offset, driver);
}

bool CDRDeepScan::GetOldBoot(unsigned long long offset, bool& found, unsigned long long& type)
{
    found = false;
    type = ~0ull;
    Lock lock(m_bootNodeLock);
    auto entry = m_bootNodes.find(offset);
    // An entry holding no node counts as not found.
    if (entry == m_bootNodes.end() || !entry->second) return false;
    found = true;
    CDRRefPtr<IDRFileSystem> fileSystem = CDRRefPtr<IDRFileSystem>::Adopt(entry->second->GetFileSystem());
    // type stays ~0ull when the recorded node has no file system.
    if (fileSystem) type = static_cast<unsigned long long>(fileSystem->GetFileSystemType());
    return true;
}

unsigned long long CDRDeepScan::GetLastBootOffset()
{
    Lock lock(m_bootOffsetLock);
    // 0 is also returned when no boot offset is recorded yet.
    return m_bootOffsets.empty() ? 0 : m_bootOffsets.back();
}

IDRFileNodeList* CDRDeepScan::InsertFileNode2GroupEx(IDRFileNode* node)
{
    if (!node) return nullptr;
    // An unused node just returns its own group list.
    if (node->GetUsedStat() == 0) return node->GetGroupList();
    // The group reference handed out here is adopted and released at once.
    CDRRefPtr<IDRFileNodeList>::Adopt(node->GetGroupList());
    const tagDeepScanHooks hooks = GetDeepScanHooks();
    // A group hook takes over the grouping entirely when one is set.
    if (hooks.groupFileNode) return hooks.groupFileNode(this, node);
    IDRFileParser* parser = dynamic_cast<IDRFileParser*>(node);
    if (!parser) return nullptr;
    Lock lock(m_nodeCacheLock);
    // Without a hook, the node is kept under its file system type and no group is returned.
    m_keptNodes[static_cast<unsigned long long>(parser->GetFileSystemType())].push_back(
        CDRRefPtr<IDRFileNode>::Share(node));
    return nullptr;
}

int CDRDeepScan::InsertFileNodeList2System(IDRFileSystemDrv* driver, IDRFileNodeList* group, int category)
{
    // category must lie in [0, kTestFileSystemDrvIndexCount).
    if (!driver || !group || category < 0 || category >= kTestFileSystemDrvIndexCount) return -1;
    const int known = group->IsFileSystemDrvExist(driver);
    // Only a driver the group does not know is set on it; any other status is returned as it
    // stands.
    return known == FILE_NODE_LIST_FILTER_STAT_UNKNOWN_DRV ? group->SetFileSystemDrv(driver) : known;
}

// MergeCaches later hands this boundary to the filter's merge.
void CDRDeepScan::LockGroupListNotify(unsigned long long offset) { m_groupBoundary = offset; }

}  // namespace NORV
