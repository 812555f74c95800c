/*
 * Sorts each carved node into the chain of its file-system type and, within that chain, into the
 * last group when the node continues it or into a new group otherwise. InsertNode picks the chain
 * under the recursive lock, CheckNodeInList tests the node against the last group's tail through
 * StartsNewGroup, and StartGroup creates a list through CreateFileNodeList, puts the node in and
 * appends the list to the chain. A group that is left behind is locked at the new node's position
 * before the next one begins. Each node placed widens its chain's position range.
 */
#include "Scaner/CDRFileNodeGrouping.h"

#include <algorithm>

#include "FileParser/IDRFileNode.h"
#include "FileParser/IDRFileParser.h"

namespace NORV {

namespace {

// Widens the chain's range to cover the position; called once for each node placed.
void NotePosition(tagLIDRFILENODELIST& chain, unsigned long long position)
{
    chain.minPosition = std::min(chain.minPosition, position);
    chain.maxPosition = std::max(chain.maxPosition, position);
}

// Whether the node starts a new group instead of following the tail.
bool StartsNewGroup(IDRFileNode& tail, IDRFileNode& node, int groupSize, unsigned long long lastBootOffset)
{
    const unsigned long long tailPosition = tail.GetNodePosition();
    const unsigned long long position = node.GetNodePosition();
    // A node at or before the tail, a duplicate position included, cannot follow it.
    if (tailPosition >= position) return true;
    const unsigned long long gap = position - tailPosition;
    if (gap > tail.GetMaxDistance()) return true;
    // Past the minimum distance, a group that already has its minimum node count is closed, while
    // a shorter one keeps taking nodes up to the maximum distance. Example: tail at 4096, node at
    // 12288, gap 8192, minimum 4096, maximum 16384: with 3 nodes and a minimum of 2 a new group
    // starts; with 1 node the node's own test decides.
    if (gap > tail.GetMinDistance() && groupSize >= tail.GetMinNodes()) return true;
    return !node.CanBeInsertAfter(&tail, lastBootOffset);
}

}  // namespace

CDRFileNodeGrouping::~CDRFileNodeGrouping()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    ClearNodeCache(m_chains);
}

IDRFileNodeList* CDRFileNodeGrouping::InsertNode(IDRFileNode* node, unsigned long long lastBootOffset,
                                                 unsigned long long rangeStart)
{
    IDRFileParser* parser = node ? dynamic_cast<IDRFileParser*>(node) : nullptr;
    if (!parser) return nullptr;
    // Going through long long sign-extends the type, so a negative type becomes a large key.
    const unsigned long long type =
        static_cast<unsigned long long>(static_cast<long long>(parser->GetFileSystemType()));
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    NodeChains& chains = m_chains[type];
    // A null slot at the back of the chains is replaced by a fresh chain rather than used.
    if (chains.empty() || !chains.back()) {
        if (!chains.empty()) chains.pop_back();
        chains.push_back(std::make_unique<tagLIDRFILENODELIST>());
        return StartGroup(*chains.back(), *node, lastBootOffset, rangeStart);
    }
    return CheckNodeInList(*chains.back(), *node, lastBootOffset, rangeStart);
}

IDRFileNodeList* CDRFileNodeGrouping::StartGroup(tagLIDRFILENODELIST& chain, IDRFileNode& node,
                                                 unsigned long long lastBootOffset, unsigned long long rangeStart)
{
    CDRRefPtr<IDRFileNodeList> group =
        CDRRefPtr<IDRFileNodeList>::Adopt(CreateFileNodeList(lastBootOffset, rangeStart));
    // The first node goes in with no predecessor; on failure the new group is let go and the chain
    // is left as it was.
    if (!group || !group->InsertNode(nullptr, &node, false)) return nullptr;
    chain.groups.push_back(group);
    NotePosition(chain, node.GetNodePosition());
    return group.Detach();
}

IDRFileNodeList* CDRFileNodeGrouping::CheckNodeInList(tagLIDRFILENODELIST& chain, IDRFileNode& node,
                                                      unsigned long long lastBootOffset, unsigned long long rangeStart)
{
    if (chain.groups.empty()) return StartGroup(chain, node, lastBootOffset, rangeStart);
    CDRRefPtr<IDRFileNodeList> group = chain.groups.back();
    // GetTailNode returns a reference of its own, which Adopt releases when tail goes.
    CDRRefPtr<IDRFileNode> tail = CDRRefPtr<IDRFileNode>::Adopt(group->GetTailNode());
    // A locked group takes no node: the run goes on in a new one.
    if (group->IsGroupLockNum()) return StartGroup(chain, node, lastBootOffset, rangeStart);
    if (!tail) {
        if (!group->InsertNode(nullptr, &node, false)) return nullptr;
    } else if (StartsNewGroup(*tail, node, group->ListSize(), lastBootOffset)) {
        // The boundary is the new node's position, past the tail's since StartsNewGroup ruled out
        // earlier ones; the new group starts whatever the lock answers.
        group->LockGroupNum(node.GetNodePosition());
        return StartGroup(chain, node, lastBootOffset, rangeStart);
    } else if (!group->InsertNode(tail.Get(), &node, false)) {
        return nullptr;
    }
    NotePosition(chain, node.GetNodePosition());
    return group.Detach();
}

}  // namespace NORV
