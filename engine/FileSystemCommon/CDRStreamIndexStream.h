// Other streams read one after the other as one stream: the pieces of an
// NTFS attribute (plain runs, sparse zeros, compressed units).
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "Common/CDRRefPtr.h"
#include "FileSystemCommon/CDRFileStreamBase.h"

namespace NORV {

class CDRStreamIndexStream : public CDRFileStreamBase {
public:
    // Takes over the caller's reference on every non-null sub-stream, also
    // when construction fails (the sub-streams are then released).
    CDRStreamIndexStream(const tagSTREAM_NODE* nodes, int count);

    long long GetSize() override { return static_cast<long long>(m_totalSize); }
    // Bytes past the sub-streams read as zeros.
    bool SetSize(long long size) override;
    // A sub-stream whose read fails gives zeros for its part, counted as damage.
    int Read(long long offset, void* buffer, unsigned int length) override;
    bool SetTmpBufferSize(int) override { return false; }
    int GetTmpBufferSize() override { return -1; }
    long long GetSector(long long offset) override;
    // Its own failed pieces and the damage its pieces counted.
    unsigned long long GetDamagedBytes() override;

private:
    // The entry that holds the offset, -1 when none does.
    long long FindEntry(uint64_t offset) const;
    uint64_t EntryStart(size_t index) const { return index == 0 ? 0 : m_entryEnds[index - 1]; }

    std::vector<tagSTREAM_NODE> m_nodes;
    std::vector<CDRRefPtr<IDRFileStream>> m_streams;
    std::vector<uint64_t> m_entryEnds;  // running end of each entry, ascending
    uint64_t m_totalSize = 0;
    std::atomic<unsigned long long> m_damagedBytes{0};  // reads run on several threads
};

}  // namespace NORV
