#include "FileParser/CDRFileNode.h"

#include "Common/CDRRefPtr.h"
#include "FileParser/IDRFileNodeList.h"

namespace NORV {

namespace {

IDRReference* CounterOf(IDRUnknown* object) { return dynamic_cast<IDRReference*>(object); }

}  // namespace

CDRFileNode::~CDRFileNode() { ReleaseGroup(); }

void* CDRFileNode::GetInterface(const char* name)
{
    IDRUnknown* root = this;
    IDRFileNode* self = this;
    return FindInterface(name, CounterOf(root), root, {{kIDRFileNodeInterface, self}});
}

int CDRFileNode::SetUsedStat(int stat)
{
    m_nUsedStat = static_cast<uint8_t>(stat);
    return m_nUsedStat;
}

void CDRFileNode::SetGroupList(IDRFileNodeList* list)
{
    if (m_pGroupList && list) {
        // The node stays alive while its old group lets go of it; the new
        // group takes its own reference when it lists the node.
        CDRRefPtr<IDRFileNode> keep = CDRRefPtr<IDRFileNode>::Share(this);
        m_pGroupList->RemoveNode(this);
        if (!m_pGroupList) {
            HoldGroup(list);
            return;
        }
    }
    ReleaseGroup();
    HoldGroup(list);
}

IDRFileNodeList* CDRFileNode::GetGroupList() { return CDRRefPtr<IDRFileNodeList>::Share(m_pGroupList).Detach(); }

void CDRFileNode::HoldGroup(IDRFileNodeList* list) { m_pGroupList = CDRRefPtr<IDRFileNodeList>::Share(list).Detach(); }

void CDRFileNode::ReleaseGroup()
{
    IDRFileNodeList* old = m_pGroupList;
    m_pGroupList = nullptr;
    CDRRefPtr<IDRFileNodeList>::Adopt(old);
}

}  // namespace NORV
