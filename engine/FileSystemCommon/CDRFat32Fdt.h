// A block of FAT32 directory entries in memory (one or more clusters of a
// folder): tells whether it is folder content, and turns an entry with the
// long-name entries in front of it into a file record. Reads no device.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace NORV {

class IDRFileInfo;

// One 32-byte directory entry, exchanged as bytes; CDRFat32DirEntryView reads it.
struct tagFAT32_FDT {
    uint8_t bytes[32];
};
static_assert(sizeof(tagFAT32_FDT) == 32, "directory entries are 32 bytes");

// What a directory cluster holds.
enum eFat32DirKind : int {
    kFat32DirNone = 0,         // no folder content
    kFat32DirFirst = 1,        // a folder's first cluster
    kFat32DirFirstOfRoot = 2,  // the first cluster of a folder whose parent is the root
    kFat32DirRootStart = 4,    // the root folder's first cluster (it has no dot entries)
    kFat32DirMiddle = 8,       // folder content that does not begin a folder
};

class CDRFat32Fdt {
public:
    // copy: the object keeps its own copy (and, with release, frees `buffer`
    // at once); otherwise it reads `buffer` in place and owns it with release.
    // Buffers given with release come from new[].
    CDRFat32Fdt(void* buffer, int length, bool copy, bool release);
    virtual ~CDRFat32Fdt();
    CDRFat32Fdt(const CDRFat32Fdt&) = delete;
    CDRFat32Fdt& operator=(const CDRFat32Fdt&) = delete;

    // Classifies the buffer as the content of cluster `cluster`; kind is an
    // eFat32DirKind. -1 without 512 bytes or when `strict` rejects a cluster
    // that does not begin a folder; else 0.
    int IsFat32DirCluser(unsigned long long clusterLimit, int& kind, unsigned long long cluster, bool strict);
    // Reads the dot entries of a folder's first cluster. The caller
    // initialises the outputs; 0 when both dot entries were found.
    int IsFat32Dir(int& kind, unsigned long long& self, unsigned long long& parent, unsigned long long& size);
    // Decodes the entry at `index` with its long name into `record`; the number
    // of entries used (long-name entries + 1), -1 when nothing was decoded.
    int GetFat32FDT(int index, IDRFileInfo* record);

private:
    bool IsOwnLongName(size_t start, size_t count) const;
    size_t EntryCount() const { return static_cast<size_t>(m_length) / sizeof(tagFAT32_FDT); }

    const uint8_t* m_entries = nullptr;
    int m_length = 0;
    std::vector<uint8_t> m_copy;
    std::unique_ptr<uint8_t[]> m_owned;
};

// Ticks since 1601 (engine time) of an entry's last-write, creation and
// last-access stamps; -1 for a null entry or an invalid date (day or month 0).
long long GetFat32ModTime(const tagFAT32_FDT* entry);
long long GetFat32CreateTime(const tagFAT32_FDT* entry);
long long GetFat32AccessTime(const tagFAT32_FDT* entry);

}  // namespace NORV
