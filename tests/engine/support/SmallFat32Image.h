// FAT32 volumes smaller than mtools writes to. mtools fills only FAT32
// volumes of at least 65525 clusters; mkfs.vfat makes smaller ones, and
// below 32 MiB (65536 sectors of 512 bytes) it puts their size in the
// 16-bit total-sectors field. Such a volume is filled by filling a
// full-size volume of the same sector and cluster size with mtools and
// moving its allocation table and clusters over: clusters keep their
// numbers, so every folder and chain stays valid.
#pragma once

#include <string>

// Copies the table entries and data clusters of FAT32 image `from` into
// FAT32 image `to` (both made by mkfs.vfat with the same sector and cluster
// size), as far as `to` has clusters; false when a cluster in use in `from`
// lies past them or an image cannot be read or written.
bool MoveFat32Clusters(const std::string& from, const std::string& to);
