// A partitioned disk image holding a FAT32 volume made in the test, offered
// to a real product adapter as its only disk, scanned and rebuilt into
// recording views (ScanVolumeOfDisk).
//   DCIM  { a.jpg (3000 bytes), b.jpg (5000) }
//   Docs  { notes.txt (700), old.txt (900, deleted) }
//   Many  { f00.txt .. f39.txt (100 + i bytes) }  more files than fit in place
#pragma once

#include <string>

#include "AdapterTestBed.h"
#include "TestFolder.h"

class CScannedFat32Disk {
public:
    static constexpr int kManyFiles = 40;

    // Makes the image in folder; false when a tool fails.
    bool Make(CTestFolder& folder);
    const std::string& Image() const { return m_disk; }

    // A new adapter whose device manager lists only the image, with its
    // device task run; null when the disk is not listed in time.
    NORV::CDRRefPtr<NORV::CDRProductAdapter> MakeAdapter(CTestFolder& folder) const;

private:
    std::string m_disk;
};
