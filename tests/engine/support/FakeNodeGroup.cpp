/*
 * Keeps a group of nodes for driver tests. Each raw pointer in m_nodes owns one reference: Append
 * takes it with Share and Detach, and RemoveNode gives it back through Adopt. GetHeadNode and
 * GetNextNode hand out a fresh reference that the caller must release. The destructor clears the
 * group, which releases every node.
 */
#include "FakeNodeGroup.h"

#include <algorithm>

#include "Common/CDRRefPtr.h"
#include "DataRecoveryCommon/DRInterfaceNames.h"

using namespace NORV;

CFakeNodeGroup::~CFakeNodeGroup() { Clear(); }

void* CFakeNodeGroup::GetInterface(const char* name)
{
    IDRUnknown* root = this;
    // Answers the node-list interface name with this object itself.
    return FindInterface(name, this, root, {{kIDRFileNodeListInterface, root}});
}

void CFakeNodeGroup::Append(IDRFileNode* node)
{
    m_nodes.push_back(CDRRefPtr<IDRFileNode>::Share(node).Detach());
    node->SetGroupList(this);
}

IDRFileNode* CFakeNodeGroup::GetNextNode(IDRFileNode* node)
{
    const auto found = std::find(m_nodes.begin(), m_nodes.end(), node);
    // An unknown node, or the last one, has no next node.
    if (found == m_nodes.end() || found + 1 == m_nodes.end()) return nullptr;
    return CDRRefPtr<IDRFileNode>::Share(*(found + 1)).Detach();
}

bool CFakeNodeGroup::RemoveNode(IDRFileNode* node)
{
    const auto found = std::find(m_nodes.begin(), m_nodes.end(), node);
    if (!node || found == m_nodes.end()) return false;
    m_nodes.erase(found);
    // Adopting the returned group releases the reference GetGroupList gave, once `named` goes out
    // of scope.
    CDRRefPtr<IDRFileNodeList> named = CDRRefPtr<IDRFileNodeList>::Adopt(node->GetGroupList());
    // Only unlinks the node if this group is still its group.
    if (named.Get() == this) node->SetGroupList(nullptr);
    // Drops the reference taken in Append; the node may be destroyed here, so it is not touched
    // afterwards.
    CDRRefPtr<IDRFileNode>::Adopt(node);
    return true;
}

IDRFileNode* CFakeNodeGroup::GetHeadNode()
{
    return m_nodes.empty() ? nullptr : CDRRefPtr<IDRFileNode>::Share(m_nodes.front()).Detach();
}

unsigned long long CFakeNodeGroup::GetMinOffset()
{
    // An empty group reports ~0 as its minimum offset, and as its maximum below too.
    unsigned long long lowest = ~0ull;
    for (IDRFileNode* node : m_nodes) lowest = std::min(lowest, node->GetNodePosition());
    return lowest;
}

unsigned long long CFakeNodeGroup::GetMaxOffset()
{
    unsigned long long highest = 0;
    for (IDRFileNode* node : m_nodes) highest = std::max(highest, node->GetNodePosition());
    return m_nodes.empty() ? ~0ull : highest;
}

// Each RemoveNode erases the back element, so the loop ends even though it never advances.
void CFakeNodeGroup::Clear()
{
    while (!m_nodes.empty()) RemoveNode(m_nodes.back());
}

void CFakeNodeGroup::CheckNodeFileInfo2FileSystemDrv(IDRFileSystemDrv*) { ++m_handOvers; }
