/*
 * Turns each scan pass's own count into a share of one byte total whose done figure only grows.
 * Plan sets the byte share of each pass: one per walked volume, then the carving as the last
 * entry. StartWalk and StartCarve enter a pass, which counts every earlier pass as done. After
 * that, counts and lefts reported within the pass move the done figure by the reported fraction of
 * that pass's share. Every public method takes m_lock, and each Locked helper expects it to be
 * held already.
 */
#include "Scaner/CDRScanProgress.h"

#include <algorithm>

namespace NORV {

namespace {

// Sizes come from partition tables and boot sectors: a sum past 64 bits is damage.
uint64_t AddCapped(uint64_t a, uint64_t b)
{
    uint64_t sum = 0;
    // On overflow the sum becomes the largest 64-bit value, so a damaged size saturates the total
    // instead of wrapping to a small number.
    return __builtin_add_overflow(a, b, &sum) ? ~0ull : sum;
}

}  // namespace

void CDRScanProgress::Plan(const std::vector<uint64_t>& walkBytes, uint64_t carveBytes)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_passBytes = walkBytes;
    // The carving share goes last, so the vector holds one more entry than walkBytes and
    // CarvingLocked tests the last index.
    m_passBytes.push_back(carveBytes);
    m_pass = 0;
    m_started = false;
    m_partStart = 0;
    m_count = 0;
    m_left = 0;
    m_done = 0;
}

void CDRScanProgress::StartWalk(size_t volume)
{
    std::lock_guard<std::mutex> lock(m_lock);
    // Only walk indexes are accepted. With two walks the size is 3, so volume 2 fails 3 < 3,
    // because that slot belongs to the carving.
    if (volume + 1 < m_passBytes.size()) EnterLocked(volume);
}

void CDRScanProgress::SetWalkCount(uint64_t count)
{
    std::lock_guard<std::mutex> lock(m_lock);
    // A count that comes before any pass is entered, or during carving, is dropped; the carving
    // reports only through SetCarveLeft.
    if (m_started && !CarvingLocked()) SetCountLocked(count);
}

void CDRScanProgress::SetWalkLeft(uint64_t left)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_started || CarvingLocked()) return;
    // Left is clamped to count so that count minus left in UpdateLocked can never wrap.
    m_left = std::min(left, m_count);
    UpdateLocked();
}

void CDRScanProgress::StartCarve(uint64_t rangeBytes)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_passBytes.empty()) return;
    // The actual range can only shrink the planned share, never grow it.
    m_passBytes.back() = std::min(m_passBytes.back(), rangeBytes);
    EnterLocked(m_passBytes.size() - 1);
    // The whole carving range is one part, counted in bytes, so left bytes map one to one onto the
    // share.
    SetCountLocked(m_passBytes.back());
}

void CDRScanProgress::SetCarveLeft(uint64_t leftBytes)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (!CarvingLocked()) return;
    m_left = std::min(leftBytes, m_count);
    UpdateLocked();
}

CDRScanProgress::tagFigures CDRScanProgress::Figures() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    tagFigures figures;
    // The total is summed on every call, and that sum saturates like every other sum here.
    for (uint64_t bytes : m_passBytes) figures.total = AddCapped(figures.total, bytes);
    // The clamp holds done within the total when the total has saturated.
    figures.done = std::min(m_done, figures.total);
    return figures;
}

void CDRScanProgress::EnterLocked(size_t pass)
{
    m_pass = pass;
    m_started = true;
    m_partStart = 0;
    m_count = 0;
    m_left = 0;
    UpdateLocked();
}

void CDRScanProgress::SetCountLocked(uint64_t count)
{
    // The new part starts where the pass has come to.
    const uint64_t passStart = PassStartLocked();
    // The new part starts at the progress already made in this pass, capped to the pass share.
    // With passStart 100, m_done 160 and share 200, partStart is 60, and the part covers the
    // remaining 140.
    m_partStart = std::min(m_done > passStart ? m_done - passStart : 0, m_passBytes[m_pass]);
    m_count = count;
    m_left = count;
    UpdateLocked();
}

void CDRScanProgress::UpdateLocked()
{
    // This cannot underflow, because m_partStart is always capped to this pass's share.
    const uint64_t share = m_passBytes[m_pass] - m_partStart;
    uint64_t within = m_partStart;
    if (m_count != 0) {
        // Bytes by units in 128 bits: exact, and at most the share.
        within += static_cast<uint64_t>(static_cast<unsigned __int128>(share) * (m_count - m_left) / m_count);
    }
    // The max keeps done from falling back when a new count or a smaller left would give a lower
    // figure.
    m_done = std::max(m_done, AddCapped(PassStartLocked(), within));
}

uint64_t CDRScanProgress::PassStartLocked() const
{
    uint64_t start = 0;
    // The start of a pass is the saturated sum of the shares of every earlier pass.
    for (size_t pass = 0; pass < m_pass; ++pass) start = AddCapped(start, m_passBytes[pass]);
    return start;
}

}  // namespace NORV
