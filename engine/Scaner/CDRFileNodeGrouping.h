// The deep scan's node-list first cache: carved structure nodes join groups
// of their file-system type as the parser thread accepts them, a new group
// starting where a node does not continue the last one. The filter thread
// takes the chains over once all their groups are ready.
#pragma once

#include <mutex>

#include "Scaner/DRScanCaches.h"

namespace NORV {

class IDRFileNode;

class CDRFileNodeGrouping {
public:
    CDRFileNodeGrouping() = default;
    ~CDRFileNodeGrouping();
    CDRFileNodeGrouping(const CDRFileNodeGrouping&) = delete;
    CDRFileNodeGrouping& operator=(const CDRFileNodeGrouping&) = delete;

    // Puts the node into a group of its type; that group with one reference,
    // or null. lastBootOffset is the highest carved boot offset (0 for none),
    // rangeStart the start of the known range being carved (all ones between).
    IDRFileNodeList* InsertNode(IDRFileNode* node, unsigned long long lastBootOffset, unsigned long long rangeStart);

    // The chains, for the hand-over; the caller holds the lock.
    std::recursive_mutex& GetLock() { return m_lock; }
    NodeCache& GetChains() { return m_chains; }

private:
    IDRFileNodeList* StartGroup(tagLIDRFILENODELIST& chain, IDRFileNode& node, unsigned long long lastBootOffset,
                                unsigned long long rangeStart);
    IDRFileNodeList* CheckNodeInList(tagLIDRFILENODELIST& chain, IDRFileNode& node, unsigned long long lastBootOffset,
                                     unsigned long long rangeStart);

    std::recursive_mutex m_lock;
    NodeCache m_chains;
};

}  // namespace NORV
