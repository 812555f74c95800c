/*
 * Sets up the lost-volume tests. PlaceWipedVolume writes a disk file with a volume image spliced
 * in and chosen sectors zeroed. CarveNodeGroup runs the structure parsers over a raw range of a
 * device and gathers their nodes, one per position, in a CHeldNodeGroup. MakeLostVolumeBench
 * bundles a device, its data manager and a running task. ScanLostVolume runs a driver's scan and
 * rebuild, then reads back the bytes of each live filed path.
 */
#include "LostVolumeRun.h"

#include <algorithm>

#include "CParserScanDriver.h"
#include "DiskImageTools.h"
#include "FileSystem/IDRFileSystem.h"

using namespace NORV;

bool PlaceWipedVolume(const std::string& volume, const std::string& disk, uint64_t diskBytes, uint64_t volumeOffset,
                      const std::vector<std::pair<uint64_t, uint64_t>>& wiped)
{
    // The chain of && skips every later write once a step fails, so the result is false. Wiped
    // ranges count 512-byte volume sectors from volumeOffset: with an offset of 1048576, the range
    // {2, 3} zeroes 1536 bytes starting at byte 1049600.
    bool ok = MakeSparseFile(disk, diskBytes) && SpliceFile(volume, disk, volumeOffset);
    for (const auto& [first, count] : wiped) {
        ok = ok && WriteFileBytes(disk, volumeOffset + first * 512, std::vector<uint8_t>(count * 512, 0));
    }
    return ok;
}

CHeldNodeGroup::CHeldNodeGroup() : m_group(CDRRefPtr<CFakeNodeGroup>::Adopt(new CFakeNodeGroup())) {}

CHeldNodeGroup::~CHeldNodeGroup()
{
    // The group is cleared before its holder's reference goes, because its nodes hold references
    // on it.
    if (m_group) m_group->Clear();
}

CHeldNodeGroup GroupOf(const std::vector<IDRFileNode*>& nodes)
{
    CHeldNodeGroup group;
    for (IDRFileNode* node : nodes) group->Append(node);
    return group;
}

CHeldNodeGroup CarveNodeGroup(IDRDevice& device, const std::vector<tagStructureRow>& rows, uint64_t start, uint64_t end)
{
    CDRRefPtr<CDRFileParserMgr> registry = MakeStructureRegistry(rows);
    CDRRefPtr<IDRFileSystem> raw = CDRRefPtr<IDRFileSystem>::Adopt(
        CreateFileSystemRaw(kFileSystemRawRange, &device, nullptr, 0, end / 512, 0, nullptr, 0));
    CParserScanDriver driver(*registry, *raw);
    driver.Scan(start, end);
    std::vector<IDRFileNode*> nodes;
    for (const CDRRefPtr<IDRFileParser>& parser : driver.Structures()) {
        // A parser that yields no node adds nothing.
        if (IDRFileNode* node = NodeOf(*parser)) nodes.push_back(node);
    }
    // std::unique only drops adjacent equals, so the sort must come first. Being stable, it keeps
    // the first node listed at each position: positions 4096, 512, 4096 end as 512, 4096.
    std::stable_sort(nodes.begin(), nodes.end(),
                     [](IDRFileNode* a, IDRFileNode* b) { return a->GetNodePosition() < b->GetNodePosition(); });
    nodes.erase(
        std::unique(nodes.begin(), nodes.end(),
                    [](IDRFileNode* a, IDRFileNode* b) { return a->GetNodePosition() == b->GetNodePosition(); }),
        nodes.end());
    return GroupOf(nodes);
}

tagLostVolumeBench MakeLostVolumeBench(CDRRefPtr<IDRDevice> device)
{
    tagLostVolumeBench bench;
    // The manager is made from the argument before that argument moves into the bench.
    bench.manager = CDRRefPtr<IDRDataManager>::Adopt(CreateDataManager(device.Get()));
    bench.device = std::move(device);
    bench.task = MakeHandTask(kTaskRunning);
    return bench;
}

std::map<std::string, std::string> ScanLostVolume(IDRFileSystemDrv& driver, IDRDataManager& manager)
{
    std::map<std::string, std::string> found;
    // As the scan runs a volume's driver: the walk, then the folder tree.
    if (driver.StartScan() != 0 || driver.Rebuild() != 0) return found;
    CDRRefPtr<IDRFileSystem> fileSystem = CDRRefPtr<IDRFileSystem>::Adopt(driver.GetFileSystem());
    if (!fileSystem) return found;
    for (const auto& [path, entry] : FiledTree(manager, driver.GetFileSystemIndex())) {
        if (entry.deleted) continue;
        // Deleted entries are skipped. A path ending in a slash is a folder and is stored with
        // empty bytes.
        found[path] = path.back() == '/' ? std::string() : FiledBytes(*fileSystem, *entry.record);
    }
    return found;
}
