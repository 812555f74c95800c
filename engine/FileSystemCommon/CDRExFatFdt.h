// A block of exFAT directory entries (32 bytes each) read from one cluster:
// whether it looks like directory content, and the file record that the
// entry set at an index describes. It reads only its buffer, never a device.
// Set checksums and name hashes are not consulted: deleted sets keep them
// stale, and a recovery reader wants those sets too.
#pragma once

#include <cstdint>
#include <memory>

#include "ByteSpan.h"

namespace NORV {

class IDRFileInfo;

class CDRExFatFdt {
public:
    // A null buffer or a length below 1 gives no buffer. copy: the object
    // keeps its own copy (and with release frees the given one, array
    // delete, at once); otherwise it reads the given buffer in place and
    // owns it when release is set.
    CDRExFatFdt(void* buffer, int length, bool copy, bool release);
    virtual ~CDRExFatFdt();
    CDRExFatFdt(const CDRExFatFdt&) = delete;
    CDRExFatFdt& operator=(const CDRExFatFdt&) = delete;

    // Drops the current buffer and takes a new one as the constructor does;
    // freeing follows the release flag given at construction. Returns 0.
    int ChangeBuffer(void* buffer, int length, bool copy, bool release);

    // Strict test of the first 16 entries. previousType carries the type of
    // the last entry of the previous cluster of the same folder in and out;
    // highestCluster is raised to the largest stream first cluster met.
    // -1 without a buffer of at least 512 bytes, else 0 with the verdict in valid.
    int IsExFatDir(int& valid, int& previousType, unsigned long long& highestCluster);
    // Lenient test of the first 16 entries: type sequences only.
    int IsExFatDirCluser(int& valid, unsigned long long unused, int previousType);

    // Decodes the entry set at index into record; the number of entries
    // walked (the caller goes on at index plus it), or -1 with the record
    // left as it was.
    int GetExFatFDT(int index, IDRFileInfo* record);

private:
    void Take(void* buffer, int length, bool copy, bool release);
    void Drop();
    int EntryCount() const { return m_length / 32; }
    uint8_t TypeAt(int index) const;

    const uint8_t* m_buffer = nullptr;
    int m_length = 0;
    bool m_copy;
    bool m_release;
    std::unique_ptr<uint8_t[]> m_owned;  // the copy, or the given buffer under release
};

// Engine ticks of the created (8), modified (12) and accessed (16) stamp of
// a 32-byte file entry; -1 for a null entry or a stamp that names no date.
long long GetExFatCreateTime(const void* fileEntry);
long long GetExFatModTime(const void* fileEntry);
long long GetExFatAccessTime(const void* fileEntry);

}  // namespace NORV
