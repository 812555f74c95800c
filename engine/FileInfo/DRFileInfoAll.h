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
    kDRNodeHeldByStore = 1u << 7,  // the data manager holds the node record
};

struct DR_FILE_INFO_ALL {
    std::atomic<uint64_t> FileID{kDRNoId};
    std::atomic<uint64_t> ParentID{kDRNoId};
    std::atomic<DR_FILE_BASIC_INFO*> BasicInfo{nullptr};
    std::atomic<uint32_t> NodeFlags{0};
    // How many CDRFileInfo objects point at this node record; full width.
    std::atomic<uint32_t> WrapperCount{0};

    bool HasFlag(uint32_t flag) const { return (NodeFlags.load(std::memory_order_acquire) & flag) != 0; }
    void SetFlag(uint32_t flag, bool on)
    {
        if (on) {
            NodeFlags.fetch_or(flag, std::memory_order_acq_rel);
        } else {
            NodeFlags.fetch_and(~flag, std::memory_order_acq_rel);
        }
    }
};

}  // namespace NORV
