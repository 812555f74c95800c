// The lost-partition search: on its own thread it reads a whole disk in
// windows around every cylinder start, every 1 MiB boundary and two further
// points of each cylinder, for FAT32, NTFS and exFAT boot sectors (and their
// backups) and for NTFS file records from which a volume whose boot sectors
// are gone is rebuilt. Each volume that the registry opens is recorded once
// in the device's lost-partition list. It starts running when constructed.
//
// Ownership: the task holds its device for its whole life; the device knows
// the running search only by a plain pointer, which the task takes back
// before it goes, so neither keeps the other alive.
#pragma once

#include <cstdint>
#include <vector>

#include "Common/CDRRefPtr.h"
#include "Common/CDRTaskCtrl.h"
#include "Device/CDRDevice.h"
#include "devicemac/DRLostPartition.h"

namespace NORV {

class CDRSectorReader;

class CScanPartitionThread : public CDRTaskCtrl {
public:
    CScanPartitionThread(CDRDevice* device, ScanPartitionCallback callback, void* userData);

    void* GetDataPtr(const char*) override { return nullptr; }

    // The factory the device's ScanPartition calls.
    static IDRTaskCtrl* Start(CDRDevice* device, ScanPartitionCallback callback, void* userData);

protected:
    // 0 once the disk was searched or a stop ended the search, -1 when it
    // could not start, the disk went, or a read or allocation failed.
    int Execute() override;
    // Lets the device forget the search and stops it before waiting for it.
    void BeforeDestroy() override;

private:
    struct tagGeometry {
        uint64_t bytesPerSector = 0;
        uint64_t sectorsPerCylinder = 0;
        uint64_t diskSectors = 0;
        uint64_t readUnit = 0;       // sectors a window reads
        uint64_t windowStep = 0;     // distance of the windows inside a cylinder
        uint64_t recordSectors = 0;  // sectors of a 1024-byte file record
        uint64_t cylinders = 0;      // cylinders searched, the last partial one too
    };

    int Fail();
    bool StopAsked();
    bool ReadGeometry();
    // The window starts of one cylinder, ascending.
    std::vector<uint64_t> WindowStarts(uint64_t cylinder) const;
    // Whether a window examines the sector.
    bool IsExamined(uint64_t sector) const;
    // False when a read or allocation failed.
    bool ScanWindow(uint64_t start, uint64_t& examinedEnd);
    bool ScanSector(uint64_t sector, const uint8_t* bytes);
    // The first boot-sector test the sector passes fills the candidate and the
    // distance back to the main boot sector were it a backup (0: none).
    bool MatchBootSector(uint64_t sector, const uint8_t* bytes, LOST_PARTITION_PARA& para,
                         uint64_t& backupDistance) const;
    // False when no boot-sector test passed.
    bool TestBootSector(uint64_t sector, const uint8_t* bytes);
    bool RebuildFromRecord(uint64_t sector, const uint8_t* bytes);
    // The 1024-byte record at a sector, fixed up; false when unreadable
    // (`readFailed` set) or no record.
    bool ReadRecord(uint64_t sector, std::vector<uint8_t>& record, bool& readFailed);
    // Whether the volume's first structure lies where a boot sector at
    // `start` puts it: tells a backup boot sector from a main one.
    bool VolumeFitsAt(uint8_t type, uint64_t start, const uint8_t* boot);
    // Opens the candidate through the registry and, when it opens, records it.
    void Record(const LOST_PARTITION_PARA& para, const uint8_t* boot);

    CDRRefPtr<CDRDevice> m_device;
    ScanPartitionCallback m_callback;
    void* m_userData;

    tagGeometry m_geometry;
    CDRSectorReader* m_reader = nullptr;  // lives in Execute
    std::vector<uint8_t> m_window;
    std::vector<uint8_t> m_record;
    uint64_t m_windowExaminedFirst = 0;
    uint64_t m_windowExaminedLast = 0;
    uint64_t m_lastMft = UINT64_MAX;
    std::vector<LOST_PARTITION_PARA> m_found;
    int m_foundCount = 0;
};

}  // namespace NORV
