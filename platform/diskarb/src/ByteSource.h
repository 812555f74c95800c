// Positioned reads of a disk, an image file or bytes in memory.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "BoundedRead.h"
#include "ByteSpan.h"
#include "blockio/BlockIo.h"

namespace diskarb {

class IByteSource {
public:
    virtual ~IByteSource() = default;
    // True only when all length bytes at offset were read.
    virtual bool ReadAt(uint64_t offset, void* buffer, size_t length) const = 0;
    virtual uint64_t SizeBytes() const = 0;

    // length bytes at offset, or an empty vector when they cannot all be read.
    std::vector<uint8_t> Read(uint64_t offset, size_t length) const;
};

// A device node or image file, opened read-only for the life of the object;
// anything else (a pipe, a folder) does not open and reads nothing. A read
// that does not come back within seconds reads nothing (BoundedRead.h), and
// a loop device whose file lies on a mount that does not answer is not read
// at all: a read of it would hold the process, even as it ends, until the
// mount answers.
class CFileByteSource : public IByteSource {
public:
    explicit CFileByteSource(const std::string& path);
    // Takes over a descriptor opened elsewhere (one that did not open reads
    // nothing); none when its open did not answer: it reads nothing, given up.
    explicit CFileByteSource(std::optional<blockio::OpenedNode> opened);
    ~CFileByteSource() override;
    CFileByteSource(const CFileByteSource&) = delete;
    CFileByteSource& operator=(const CFileByteSource&) = delete;

    bool IsOpen() const { return m_fd >= 0; }
    bool ReadAt(uint64_t offset, void* buffer, size_t length) const override;
    uint64_t SizeBytes() const override { return m_sizeBytes; }
    // Whether a read was given up because the disk did not answer (a read
    // that failed answered).
    bool GaveUpARead() const { return m_gaveUp.load(); }

private:
    // Marks the read given up, tells the medium's other readers, and
    // answers false.
    bool GiveUp() const;

    mutable std::atomic<bool> m_gaveUp{false};
    int m_fd = -1;
    uint64_t m_sizeBytes = 0;
    NodeKey m_node{0, 0};    // whose reads may hang (BoundedRead.h)
    std::string m_loopFile;  // the file a loop device reads, as the kernel names it
    bool m_isFile = false;   // an image file, whose mount is asked before each read as a loop file's is
    std::string m_medium;    // blockio::MediumKeyOf; empty when it cannot be told
};

// The part [offset, offset + length) of another source, addressed from 0.
class CSubByteSource : public IByteSource {
public:
    CSubByteSource(const IByteSource& parent, uint64_t offset, uint64_t length);
    bool ReadAt(uint64_t offset, void* buffer, size_t length) const override;
    uint64_t SizeBytes() const override { return m_length; }

private:
    const IByteSource& m_parent;
    uint64_t m_offset;
    uint64_t m_length;
};

class CMemoryByteSource : public IByteSource {
public:
    explicit CMemoryByteSource(ByteSpan bytes) : m_bytes(bytes) {}
    bool ReadAt(uint64_t offset, void* buffer, size_t length) const override;
    uint64_t SizeBytes() const override { return m_bytes.size; }

private:
    ByteSpan m_bytes;
};

}  // namespace diskarb
