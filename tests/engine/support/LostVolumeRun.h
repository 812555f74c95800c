// What the lost-volume tests share: a disk image holding one volume whose
// boot sectors are wiped, the structure nodes the structure parsers carve
// from it gathered into a node group, and the scan of the driver a test
// builds from that group.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Common/CDRRefPtr.h"
#include "DataManager/IDRDataManager.h"
#include "Device/IDRDevice.h"
#include "FakeNodeGroup.h"
#include "FastScanHarness.h"
#include "Scaner/IDRFileSystemDrv.h"
#include "StructureScan.h"

// A disk file of diskBytes with the volume image copied in at volumeOffset
// and every sector range [first, first + count) of `wiped` (volume sectors
// of 512 bytes) zeroed; false when a file operation failed.
bool PlaceWipedVolume(const std::string& volume, const std::string& disk, uint64_t diskBytes, uint64_t volumeOffset,
                      const std::vector<std::pair<uint64_t, uint64_t>>& wiped);

// A node group that is cleared when it goes: its nodes hold references on it.
class CHeldNodeGroup {
public:
    CHeldNodeGroup();
    ~CHeldNodeGroup();
    CHeldNodeGroup(CHeldNodeGroup&&) = default;
    CHeldNodeGroup& operator=(CHeldNodeGroup&&) = delete;

    CFakeNodeGroup* operator->() const { return m_group.Get(); }
    CFakeNodeGroup* Get() const { return m_group.Get(); }

private:
    NORV::CDRRefPtr<CFakeNodeGroup> m_group;
};

// The structure nodes the parsers of `rows` carve from [start, end) of the
// device, in device order (one per position), in a new group.
CHeldNodeGroup CarveNodeGroup(NORV::IDRDevice& device, const std::vector<tagStructureRow>& rows, uint64_t start,
                              uint64_t end);

// A group of the given nodes, in the order given.
CHeldNodeGroup GroupOf(const std::vector<NORV::IDRFileNode*>& nodes);

// The device, data manager and task a lost-volume test is handed.
struct tagLostVolumeBench {
    NORV::CDRRefPtr<NORV::IDRDevice> device;
    NORV::CDRRefPtr<NORV::IDRDataManager> manager;
    NORV::CDRRefPtr<CHandTask> task;
};
tagLostVolumeBench MakeLostVolumeBench(NORV::CDRRefPtr<NORV::IDRDevice> device);

// Runs the driver's fast scan and rebuild; the files it filed by path with their bytes
// as its file system reads them (folders end with a slash, bytes empty).
std::map<std::string, std::string> ScanLostVolume(NORV::IDRFileSystemDrv& driver, NORV::IDRDataManager& manager);
