// Carved structure nodes with hostile positions, indexes, distances, counts
// and volume starts grouped as the deep scan groups them; the groups are
// locked, made ready, turned into records and offered to a driver.
#include <vector>

#include "CParserScanDriver.h"
#include "DataRecoveryCommon/DRUtility.h"
#include "FakeCarvedNode.h"
#include "FakeFileSystemDrv.h"
#include "FileInfo/IDRFileInfo.h"
#include "FuzzInput.h"
#include "Scaner/CDRFileNodeGrouping.h"

using namespace NORV;

namespace {

// TakeShape picks one of these three values with TakeBelow(3), so a node's fileSystemType never
// holds any other value.
constexpr int kTypes[] = {7, 12, 2048};

// Fields are read from the input in this fixed order, so reordering the reads changes the shape
// that every stored input produces.
tagFakeNodeShape TakeShape(CFuzzInput& input)
{
    tagFakeNodeShape shape;
    shape.position = input.TakeU64();
    shape.kind = input.TakeBelow(4);
    // When the byte's low bit is set, the index is all ones and no U64 is taken. For example, byte
    // 0x03 gives ~0ull, while byte 0x02 reads the next eight bytes as the index.
    shape.index = (input.TakeByte() & 1) ? ~0ull : input.TakeU64();
    shape.parentIndex = input.TakeU64();
    shape.fileSystemType = kTypes[input.TakeBelow(3)];
    shape.maxDistance = input.TakeU64();
    shape.minDistance = input.TakeU64();
    shape.minNodes = static_cast<int>(input.TakeU32());
    // TakeBelow(5) gives 0 to 4, so recordMode runs from -1 to 3. supportTest below works the same
    // way and runs from -1 to 1.
    shape.recordMode = static_cast<int>(input.TakeBelow(5)) - 1;
    const uint8_t flags = input.TakeByte();
    // Bit 0 sets wholeList and bit 1 sets terminal. For example, flags 0x02 marks the node
    // terminal only.
    shape.wholeList = flags & 1;
    shape.terminal = flags & 2;
    shape.partitionOffset = static_cast<long long>(input.TakeU64());
    shape.supportTest = static_cast<int>(input.TakeBelow(3)) - 1;
    shape.groupType = static_cast<int>(input.TakeBelow(8));
    return shape;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The disk and the data manager are built once and shared by every input. The manager is built
    // from the disk's device, so the disk is declared first.
    static const CDRRefPtr<IDRFileSystem> disk = MakeRawDisk(std::vector<uint8_t>(4096));
    static const CDRRefPtr<IDRDataManager> manager = [] {
        CDRRefPtr<IDRUnknown> device = CDRRefPtr<IDRUnknown>::Adopt(disk->GetDevice());
        return CDRRefPtr<IDRDataManager>::Adopt(CreateDataManager(device.Get()));
    }();
    CFuzzInput input(data, size);
    CDRFileNodeGrouping grouping;
    std::vector<CDRRefPtr<CFakeCarvedNode>> nodes;
    std::vector<CDRRefPtr<IDRFileNodeList>> groups;
    // Up to 63 nodes are made, and each carries 0 to 2 file records.
    const uint64_t count = input.TakeBelow(64);
    for (uint64_t i = 0; i < count; ++i) {
        nodes.push_back(MakeFakeNode(TakeShape(input)));
        for (uint64_t r = input.TakeBelow(3); r > 0; --r) {
            CDRRefPtr<IDRFileInfo> record = CDRRefPtr<IDRFileInfo>::Adopt(CreateFileInfo(kDRFileTypeFile));
            record->SetFileIndex(input.TakeU64());
            nodes.back()->AddRecord(record.Get());
        }
        // The boot value is read into a variable first because the order in which function
        // arguments are evaluated is unspecified. This keeps the two U64 reads in a fixed order.
        // The start value below is read the same way.
        const unsigned long long boot = input.TakeU64();
        CDRRefPtr<IDRFileNodeList> group =
            CDRRefPtr<IDRFileNodeList>::Adopt(grouping.InsertNode(nodes.back().Get(), boot, input.TakeU64()));
        // When InsertNode returns null, the node stays in nodes but gets no group.
        if (!group) continue;
        group->AddReadyNodeNum(static_cast<int>(input.TakeBelow(3)));
        group->LockGroupNum(input.TakeU64());
        groups.push_back(group);
    }
    CDRRefPtr<CFakeFileSystemDrv> driver = MakeFakeDriver(disk.Get(), manager.Get(), nullptr);
    driver->SetAnswer(static_cast<int>(input.TakeBelow(7)) - 1);
    driver->SetFileSystemMode(static_cast<eFileSystemDrvMode>(input.TakeU32()));
    const unsigned long long start = input.TakeU64();
    driver->SetRange(start, input.TakeU64());
    for (CDRRefPtr<IDRFileNodeList>& group : groups) {
        group->IsSupportTest(input.TakeU64());
        group->GetPartitionOffset(static_cast<int>(input.TakeBelow(4)));
        // A group exists only after at least one node has been pushed, so nodes is never empty
        // here and the chosen index is in range.
        group->GetNodeGroupType(nodes[input.TakeBelow(nodes.size())].Get());
        group->SetFileSystemDrv(driver.Get());
        group->CheckNodeFileInfo2FileSystemDrv(driver.Get());
        group->CanTerminalList(input.TakeU64());
        IDRFileSystem* found[4] = {};
        const int taken = group->GetFileSystem(found, 4, input.TakeU64());
        // Only the first taken entries are adopted. Each is dropped at once, which releases it.
        for (int i = 0; i < taken; ++i) CDRRefPtr<IDRFileSystem>::Adopt(found[i]);
    }
    // ClearNodeCache runs while the grouping's lock is held. The lock_guard is declared after
    // grouping, so it is destroyed first and the mutex is unlocked before the grouping goes away.
    std::lock_guard<std::recursive_mutex> lock(grouping.GetLock());
    ClearNodeCache(grouping.GetChains());
    return 0;
}
