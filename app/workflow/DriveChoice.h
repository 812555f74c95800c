// The drive the user chose to scan, as the drive page reports it to the
// controller and the controller hands it to the scanning page: the lists are
// borrowed from the mode page, which keeps them alive while the scan runs.
#pragma once

#include <QString>

class QListModelCommon;

struct DriveChoice {
    // The disks of the lost-partition page; null on every other page.
    QListModelCommon* disks = nullptr;
    // The list the row is in: the partitions of the mode page, or the
    // partitions the lost-partition page found on its disk.
    QListModelCommon* partitions = nullptr;
    int row = -1;  // -1 when no tile stands for a row
    // The former file system of a formatted partition (7 NTFS, 11 FAT32,
    // 253 exFAT, 0 not sure), or the value remembered for a rescan.
    int fileSystem = 0;
    QString name;
};

// Hands a choice out through the loose arguments of the older signatures.
inline void SpreadDriveChoice(const DriveChoice& choice, QListModelCommon*& disks, QListModelCommon*& partitions,
                              int& row, int& fileSystem, QString& name)
{
    disks = choice.disks;
    partitions = choice.partitions;
    row = choice.row;
    fileSystem = choice.fileSystem;
    name = choice.name;
}
