// The NTFS driver's side of the carving phase: MFT records found in raw
// sectors arrive as structure nodes (and as records their group already
// made). The $MFT record found at the table's start or at its mirror gives
// the table's extents; a record lying at the sector its number implies is
// filed at once under its parent folder (with a "Dir <n>" placeholder for a
// parent not yet seen); a group that cannot be placed yet waits, and is
// filed when the driver ends.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "Common/CDRRefPtr.h"
#include "DataManager/IDRDataManager.h"
#include "FileInfo/IDRFileInfo.h"
#include "FileParser/IDRFileNode.h"
#include "FileParser/IDRFileNodeList.h"
#include "FileSystem/IDRFileSystem.h"
#include "Scaner/CDRNtfsFolderTree.h"
#include "Scaner/CDRNtfsMftExtents.h"
#include "Scaner/CDRNtfsRecordTable.h"
#include "Scaner/IDRFileSystemDrv.h"

namespace NORV {

// What the intake needs of its driver.
struct tagNtfsIntakeVolume {
    IDRFileSystemDrv* driver = nullptr;
    IDRFileSystem* fileSystem = nullptr;
    IDRDataManager* dataManager = nullptr;
    uint64_t bytesPerSector = 512;
    uint64_t sectorsPerCluster = 8;
    uint64_t recordBytes = 1024;
    uint64_t mftCluster = 0;
    uint64_t mirrorCluster = 0;
    // Progress of a file found (status text, files and bytes found).
    std::function<void(IDRFileInfo&)> reportFile;
};

class CDRNtfsCarvedIntake {
public:
    // Answers of Take.
    enum eAnswer : int {
        kRefused = -1,
        kTaken = 0,
        kLogPageWaits = 1,
        kGroupQueued = 4,
        kAlreadyCovered = 5,
    };
    // Mode bits the intake reads.
    static constexpr int kModeQueueGroups = 0x3;
    static constexpr int kModeAnyRange = 0x10;

    CDRNtfsCarvedIntake(CDRNtfsRecordTable& table, CDRNtfsFolderTree& tree, CDRNtfsMftExtents& extents);
    ~CDRNtfsCarvedIntake();
    CDRNtfsCarvedIntake(const CDRNtfsCarvedIntake&) = delete;
    CDRNtfsCarvedIntake& operator=(const CDRNtfsCarvedIntake&) = delete;

    void SetVolume(tagNtfsIntakeVolume volume) { m_volume = std::move(volume); }

    // One carved node; `start` and `end` are the volume's device byte range,
    // `scanDone` whether the MFT pass has run.
    int Take(IDRFileNode* node, int mode, bool scanDone, uint64_t start, uint64_t end);
    // Records a group made from its nodes; null entries are skipped, and so
    // are records the MFT pass has filed (`scanDone`) from their place.
    void TakeList(FILE_NODE_INFO** entries, int count, bool scanDone);
    // Files one carved record under its parent folder.
    void InsertFileInfo(IDRFileInfo* record, uint64_t number, uint64_t parent);
    // Files every waiting group without the MFT check, then forgets them.
    void FileWaitingGroups();
    // Forgets the waiting groups without filing them.
    void DropWaitingGroups();

    // Which of the first two records a node is: 1 $MFT at the table's
    // start, 4 $MFT at the mirror, 0 $MFT elsewhere, 2 $MFTMirr at the
    // mirror's second slot, 3 $MFTMirr elsewhere, -1 anything else.
    int CheckIsMft(IDRFileNode* node);
    // Whether the node lies at the sector its record number implies.
    bool CheckNodeInMft(IDRFileNode* node);

private:
    int TakeWithExtents(IDRFileNode* node, uint64_t index, bool scanDone, int mode, uint64_t start, uint64_t end);
    int TakeWithoutExtents(IDRFileNode* node, uint64_t index, int mode, uint64_t start, uint64_t end);
    int FileNodeRecord(IDRFileNode* node);
    bool TakeExtents(IDRFileNode* node);
    int Queue(IDRFileNode* node, int mode, uint64_t start, uint64_t end);
    // Files the groups whose head now lies in the MFT.
    void ConfirmWaitingGroups();
    void FileGroup(IDRFileNodeList& group);
    bool IsFreeSpace(uint64_t position);
    // The parent folder id of a carved record: its folder, a placeholder,
    // the unnamed folder or the root, kNoId when none can be had.
    uint64_t ParentFolder(uint64_t parent);
    void InsertFolder(IDRFileInfo& record, uint64_t number, uint64_t parent, uint64_t parentId);
    void TakeOver(IDRFileInfo& record, IDRFileInfo& standIn, uint64_t parentId);
    // The node's file record when it is an MFT record with a device-sector position.
    CDRRefPtr<IDRFileInfo> RecordOf(IDRFileNode* node);
    // Whether a record numbered `number` lies at the sector the MFT's extents give that number.
    bool LiesInMft(IDRFileInfo& record, uint64_t number);
    uint64_t SectorOfCluster(uint64_t cluster);

    CDRNtfsRecordTable& m_table;
    CDRNtfsFolderTree& m_tree;
    CDRNtfsMftExtents& m_extents;
    tagNtfsIntakeVolume m_volume;
    std::vector<CDRRefPtr<IDRFileNodeList>> m_waiting;
};

}  // namespace NORV
