// The node record of a file record: what the data manager keeps for one entry
// of its tree. Several CDRFileInfo objects may wrap one node record, and
// several node records may share one basic information.
#pragma once

#include <atomic>
#include <cstdint>

#include "FileInfo/DRFileBasicInfo.h"
#include "FileInfo/IDRFileInfo.h"

namespace NORV {

// Bits of DR_FILE_INFO_ALL::NodeFlags.
enum eDRNodeFlag : uint32_t {
    kDRNodeIsCopy = 1u << 0,  // the basic information was taken over by SetCopyID
    kDRNodeSelfChecked = 1u << 1,
    kDRNodeChildrenAllChecked = 1u << 2,
    kDRNodeChildrenPartyChecked = 1u << 3,
    kDRNodeReady = 1u << 4,
    kDRNodeChangging = 1u << 5,
    kDRNodeChanged = 1u << 6,
};

struct DR_FILE_INFO_ALL {
    std::atomic<uint64_t> FileID{kDRNoId};
    std::atomic<uint64_t> ParentID{kDRNoId};
    std::atomic<DR_FILE_BASIC_INFO*> BasicInfo{nullptr};
    std::atomic<uint32_t> NodeFlags{0};

    bool HasFlag(uint32_t flag) const { return (NodeFlags.load(std::memory_order_acquire) & flag) != 0; }
    void SetFlag(uint32_t flag, bool on)
    {
        if (on) {
            NodeFlags.fetch_or(flag, std::memory_order_acq_rel);
        } else {
            NodeFlags.fetch_and(~flag, std::memory_order_acq_rel);
        }
    }

    void AddWrapper() { m_holds.fetch_add(1, std::memory_order_acq_rel); }
    // One CDRFileInfo lets go; true when it was the last one and the data
    // manager does not hold the node, so the caller frees it.
    bool ReleaseWrapper()
    {
        uint64_t holds = m_holds.load(std::memory_order_relaxed);
        do {
            if ((holds & kWrapperMask) == 0) return false;
        } while (!m_holds.compare_exchange_weak(holds, holds - 1, std::memory_order_acq_rel));
        return holds == 1;
    }
    // Only a holder of a wrapper changes the hold, so letting go never frees here.
    void SetHeldByStore(bool held)
    {
        if (held) {
            m_holds.fetch_or(kHeldByStore, std::memory_order_acq_rel);
        } else {
            m_holds.fetch_and(~kHeldByStore, std::memory_order_acq_rel);
        }
    }

private:
    // The wrapper count (full width) and the data manager's hold share one
    // word: a wrapper that ends while the store lets go must see both at once,
    // or both sides would free the node.
    static constexpr uint64_t kHeldByStore = uint64_t(1) << 63;
    static constexpr uint64_t kWrapperMask = kHeldByStore - 1;
    std::atomic<uint64_t> m_holds{0};
};

}  // namespace NORV
