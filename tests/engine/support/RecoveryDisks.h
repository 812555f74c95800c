// Disks for recovery tests: an MBR disk image holding one FAT32, exFAT or
// NTFS volume with given files (some deleted after writing), scanned through
// a product adapter whose catalog lists only that image.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "AdapterTestBed.h"
#include "DiskImageTools.h"

struct tagVolumeFile {
    std::string path;  // "sub/name.bin"; folders are made as needed
    std::string content;
    bool deleted = false;
    // Written once the others are written and the deleted ones gone, from
    // the volume's first free cluster on: over what the deleted files left.
    bool later = false;
};

enum class eRecoveryVolume { kFat32, kExfat, kNtfs };

// Content that no carving parser takes for a file of its own.
std::string RecoveryFiller(size_t bytes, unsigned seed);

// A disk image's bytes, to find and change what a scan read.
std::string ReadImage(const std::string& path);
// Writes bytes over the image from its start; false when they were not all written.
bool WriteImage(const std::string& path, const std::string& bytes);

class CScannedRecoveryDisk {
public:
    // Builds the disk in folder; Skipped() when the tools for the kind do not work here.
    CScannedRecoveryDisk(CTestFolder& folder, eRecoveryVolume kind, const std::vector<tagVolumeFile>& files);
    ~CScannedRecoveryDisk();
    CScannedRecoveryDisk(const CScannedRecoveryDisk&) = delete;
    CScannedRecoveryDisk& operator=(const CScannedRecoveryDisk&) = delete;

    // Scans the volume and waits for the trees; false on any failure.
    bool Scan();
    bool Skipped() const { return m_skipped; }
    bool Built() const { return m_built; }

    NORV::CDRProductAdapter& Adapter() { return *m_adapter; }
    tagRecordingViews& Views() { return m_views; }

private:
    bool WriteThroughMount(const std::string& volume, eRecoveryVolume kind, const std::vector<tagVolumeFile>& files);
    // Mounts the volume, changes what lies below the mount and unmounts it.
    bool ChangeThroughMount(const std::string& volume, eRecoveryVolume kind,
                            const std::function<void(const std::string& root)>& change);

    CTestFolder& m_folder;
    std::string m_disk;
    bool m_skipped = false;
    bool m_built = false;
    NORV::CDRRefPtr<NORV::CDRProductAdapter> m_adapter;
    NORV::CDRRefPtr<NORV::IDRTaskCtrl> m_scan;
    tagRecordingViews m_views;
};

// Every file record of a scan's path tree by its name.
std::map<std::string, unsigned long long> PathTreeFileIds(NORV::CDRProductAdapter& adapter, CRecordingTreeCtrl& tree);
std::map<std::string, unsigned long long> PathTreeFileIds(CScannedRecoveryDisk& disk);

// Ticks every item of the tree and every file of every folder record.
void TickWholeTree(CRecordingTreeCtrl& tree);
