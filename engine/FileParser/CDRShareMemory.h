// The shared read window. A window is a plain copy of device bytes, so that
// every parser reads memory and not the device; it maps its bytes either
// contiguously from its start sector or through a list of whole clusters.
// A window has no lock: one thread uses it at a time.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include "Common/CDRRefPtr.h"
#include "Common/CDRReference.h"
#include "FileParser/IDRShareMemory.h"

namespace NORV {

class CDRShareMemory : public IDRShareMemory, public CDRReference {
public:
    enum class eBufferFill { Zeroed, ByCaller };

    // Arrays that cannot be allocated stay empty; creators test GetBuffer and
    // GetClusers. A buffer filled ByCaller starts undefined: its creator
    // writes every byte before anyone reads it.
    CDRShareMemory(int clusterCount, int bufferSize, int bitmapSize, int kind, eBufferFill fill = eBufferFill::Zeroed);

    // "IDRReferenceInterface", "IDRUnknownInterface" and "IDRShareMemoryInterface".
    void* GetInterface(const char* name) override;

    int GetBuffer(void*& buffer) override;
    void SetBuffer(void* buffer, int size) override;
    int GetBitmap(void*& bitmap) override;
    void SetBitmap(void* bitmap, int size) override;
    int GetClusers(unsigned long long*& clusers) override;
    void SetClusers(unsigned long long* clusers, int count) override;
    unsigned long long GetStartSector() override { return m_startSector; }
    unsigned long long GetEndSector() override { return m_endSector; }
    void SetStartSector(unsigned long long sector) override;
    int GetSectorsPerCluser() override { return m_sectorsPerCluser; }
    // Sizes of 0 or less are ignored: every mapping divides by them.
    void SetSectorsPerCluser(int sectors) override;
    int GetBytesPerSector() override { return m_bytesPerSector; }
    void SetBytesPerSector(int bytes) override;
    long long GetSectorFromOffset(int offset, int addend, bool strict) override;
    long long GetBufferSize(unsigned long long deviceOffset) override;
    long long GetFileOffset(unsigned long long bufferOffset) override;
    IDRShareMemory* GetPartiShareMemory(unsigned long long deviceOffset, int length) override;
    IDRShareMemory* GetFreeShareMemory(unsigned long long* clusers, int count) override;
    IDRShareMemory* AddShareMemory(IDRShareMemory* other, bool order) override;
    int GetHaveParser(unsigned long long bufferOffset) override;
    void SetHaveParser(unsigned long long bufferOffset) override;
    void SetFreeClustersBitmap(const unsigned long long* clusers, long long count, const unsigned char* bitmap,
                               long long size, int bit) override;
    void GetFreeClustersBitmap(unsigned long long*& clusers, long long& count, unsigned char*& bitmap, long long& size,
                               int& bit) override;
    // True when the device byte's cluster is free or nothing is known of it.
    bool IsFreeCluser(long long deviceOffset) override;
    void SetDevice(IDRUnknown* device) override;
    IDRUnknown* GetDevice() override;

private:
    // Hands the block to the window block pool, which keeps large ones for the next window.
    struct FreeBytes {
        size_t size;  // value-initialised (0) in an empty holder
        void operator()(unsigned char* bytes) const;
    };
    using Block = std::unique_ptr<unsigned char[], FreeBytes>;
    using Window = CDRRefPtr<CDRShareMemory>;

    // A new window with this window's geometry, or null when it or its
    // arrays cannot be made.
    Window MakeWindow(int clusterCount, long long bufferSize, int kind) const;
    IDRShareMemory* ShareThis();
    bool HasClusers() const { return !m_clusers.empty(); }
    uint64_t ClusterBytes() const;
    // Buffer position of a device byte, -1 when the window does not hold it.
    long long BufferPosition(unsigned long long deviceOffset);
    long long ClusterBufferSize(unsigned long long deviceOffset) const;
    // Left empty when memory runs out.
    void BuildClusterIndex();
    // The lowest block index of the sorted clusters [from, to), INT_MAX for none.
    int FirstBlock(size_t from, size_t to) const;

    Window CutClusters(long long position, int length);
    Window CutSectors(long long position, int length);
    IDRShareMemory* GetFreeClustersWindow(const unsigned long long* clusers, int count);
    IDRShareMemory* Join(IDRShareMemory* first, IDRShareMemory* second);
    IDRShareMemory* JoinWithFreeData(IDRShareMemory* other, bool order);

    // Kind-3 free-cluster data, kept on the cluster grid of the window that
    // first received it.
    void StoreFreeData(std::vector<unsigned long long> clusers, std::vector<unsigned char> bitmap, int bit,
                       uint64_t gridOffsetSectors);
    int AllocatedBit(uint64_t clusterFirstSector) const;
    uint64_t GridOrigin() const { return m_startSector - m_gridOffsetSectors; }
    // False when memory runs out.
    bool CarryFreeDataInto(CDRShareMemory& part) const noexcept;
    bool CarryJoinedFreeDataInto(CDRShareMemory& joined, const CDRShareMemory& other) const noexcept;

    uint64_t m_startSector = 0;
    uint64_t m_endSector = 0;
    std::vector<unsigned long long> m_clusers;
    Block m_buffer;
    int m_bufferSize = 0;
    std::vector<unsigned char> m_auxBitmap;
    int m_kind;
    int m_bytesPerSector = 512;
    int m_sectorsPerCluser = 8;
    std::vector<unsigned char> m_parserMarks;
    std::vector<unsigned long long> m_freeClusers;
    std::vector<unsigned char> m_freeBitmap;
    int m_freeBitOffset = 0;
    // Sectors between the first grid cluster's start and the window start.
    uint64_t m_gridOffsetSectors = 0;
    CDRRefPtr<IDRUnknown> m_device;
    // (cluster first sector, block index) sorted, and the minimum tree over
    // their block indexes; built when the start sector is set.
    std::vector<std::pair<uint64_t, int>> m_clusterIndex;
    std::vector<int> m_firstBlockTree;
};

}  // namespace NORV
