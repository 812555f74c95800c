/*
 * Packs four two-bit cluster marks into each byte. Reset sizes the map and sets the task's counts,
 * Set writes a mark and lowers the task's remaining count, and Get reads a mark back. Until Reset
 * succeeds the cluster count is 0, so Set ignores every cluster and Get answers none.
 */
#include "Scaner/CDRExfatScanMarks.h"

#include <new>

#include "Common/CDRTaskCtrl.h"

namespace NORV {

namespace {

constexpr unsigned kMarksPerByte = 4;
constexpr unsigned kBitsPerMark = 2;
constexpr uint8_t kMarkMask = 3;

// Cluster 6 lies in byte 1 at bits 4 and 5: 6 % 4 = 2, and 2 times 2 bits is 4.
unsigned ShiftOf(unsigned long long cluster) { return static_cast<unsigned>(cluster % kMarksPerByte) * kBitsPerMark; }

}  // namespace

void CDRExfatScanMarks::Reset(unsigned long long clusterCount, CDRTaskCtrl* task)
{
    Clear();
    m_task = task;
    if (clusterCount == 0) return;
    try {
        m_bits.assign(static_cast<size_t>((clusterCount + kMarksPerByte - 1) / kMarksPerByte), 0);
    } catch (const std::bad_alloc&) {
        return;
    }
    // This is set only after the allocation succeeds, so a failed allocation leaves no clusters in
    // the map.
    m_clusterCount = clusterCount;
    if (m_task) {
        m_task->SetTaskCount(clusterCount);
        m_task->SetTaskLeft(clusterCount);
    }
}

void CDRExfatScanMarks::Clear()
{
    std::vector<uint8_t>().swap(m_bits);
    m_clusterCount = 0;
}

void CDRExfatScanMarks::Set(unsigned long long cluster, uint8_t value)
{
    if (cluster >= m_clusterCount || value > kMarkMask) return;
    uint8_t& byte = m_bits[static_cast<size_t>(cluster / kMarksPerByte)];
    const unsigned shift = ShiftOf(cluster);
    byte = static_cast<uint8_t>((byte & ~(kMarkMask << shift)) | (value << shift));
    if (byte != 0 && m_task) {
        const unsigned long long left = m_task->GetTaskLeft();
        if (left > 0) m_task->SetTaskLeft(left - 1);
    }
}

uint8_t CDRExfatScanMarks::Get(unsigned long long cluster) const
{
    if (cluster >= m_clusterCount) return kExfatMarkNone;
    return static_cast<uint8_t>((m_bits[static_cast<size_t>(cluster / kMarksPerByte)] >> ShiftOf(cluster)) & kMarkMask);
}

}  // namespace NORV
