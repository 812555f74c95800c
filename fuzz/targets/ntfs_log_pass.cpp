// The input as the first pages of an NTFS log file (up to four of 4096
// bytes): the fast scan's log pass collects their MFT record images, judges
// them against a small table of slots and files the ones it keeps.
#include <algorithm>

#include "Common/CDRTaskCtrl.h"
#include "DataManager/IDRDataManager.h"
#include "FileSystemCommon/IDRFileStream.h"
#include "FuzzDevice.h"
#include "Scaner/CDRNtfsFolderTree.h"
#include "Scaner/CDRNtfsLogPass.h"
#include "Scaner/CDRNtfsRecordTable.h"

using namespace NORV;

namespace {

constexpr size_t kPage = CDRNtfsLogFile::kPageBytes;
constexpr size_t kMaxPages = 4;
constexpr uint64_t kSlots = 64;

class CIdleTask : public CDRTaskCtrl {
protected:
    int Execute() override { return 0; }
};

CDRRefPtr<IDRFileInfo> Record(int type, const char* name)
{
    CDRRefPtr<IDRFileInfo> record = CDRRefPtr<IDRFileInfo>::Adopt(CreateFileInfo(type));
    if (!record) return record;
    record->SetFileType(type);
    record->SetFileName(name, 0);
    return record;
}

// Slot 5 the root directory, 6 a folder in the recycle bin, 7 a file in it.
void FillSlots(CDRNtfsRecordTable& table)
{
    const struct {
        uint32_t slot;
        int type;
        const char* name;
        uint32_t parent;
    } kSlotsFilled[] = {
        {5, kDRFileTypeFolder, ".", 5}, {6, kDRFileTypeFolder, "$R0001", 5}, {7, kDRFileTypeFile, "x", 6}};
    for (const auto& s : kSlotsFilled) {
        table.SetRecord(s.slot, Record(s.type, s.name));
        table.SetNumberOf(s.slot, s.slot);
        table.SetParentOf(s.slot, s.parent);
        table.SetIndexOfNumber(s.slot, s.slot);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const size_t pages = std::min((size + kPage - 1) / kPage, kMaxPages);
    std::vector<uint8_t> log(std::max<size_t>(pages, 1) * kPage, 0);
    std::copy_n(data, std::min(size, log.size()), log.begin());
    const long long sectors = static_cast<long long>(log.size() / 512);
    CDRRefPtr<CMemoryFileHandle> handle = MakeFuzzDevice(log);
    const tagSECTOR_OR_CLUSER_NODE run{0, static_cast<unsigned long long>(sectors)};
    CDRRefPtr<IDRFileStream> stream = CDRRefPtr<IDRFileStream>::Adopt(CreateSectorStreamEx(handle.Get(), &run, 1));
    CDRRefPtr<IDRDevice> device = MakeFuzzVolume(std::vector<uint8_t>(4096, 0));
    CDRRefPtr<IDRDataManager> dataManager = CDRRefPtr<IDRDataManager>::Adopt(CreateDataManager(device.Get()));
    if (!stream || !dataManager) return 0;

    CDRNtfsLogPass pass;
    pass.Collect(*stream, log.size(), log.size(), 512);
    CDRNtfsRecordTable table;
    table.SetLimit(kSlots);
    table.SetMaxIndex(kSlots - 1);
    if (!table.Build()) return 0;
    FillSlots(table);
    CDRNtfsFolderTree tree(dataManager.Get(), table, [] { return Record(kDRFileTypeFileSystemRoot, "NTFS"); });
    CDRRefPtr<CDRTaskCtrl> task = CDRRefPtr<CDRTaskCtrl>::Adopt(new CIdleTask);
    pass.Judge(table, task.Get());
    tree.EnsureRoot();
    tree.RebuildFolders(task.Get());
    pass.Revive(table, tree);
    return 0;
}
