/*
 * Tests the reference and group bookkeeping of CDRFileNode and the default answers of its base
 * methods. CTestNode adds a reference count to the node so each test can read counts. CTestGroup
 * acts as a node list: Insert takes one reference on the node and points the node at the group,
 * and RemoveNode gives that reference back and detaches the node. Its destructor releases whatever
 * nodes remain. The tests check that a node holds one reference on its current group, and that
 * moving it, clearing its group or destroying it releases the old group and takes the node out of
 * that group.
 */
#include "FileParser/CDRFileNode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Common/CDRRefPtr.h"
#include "Common/CDRReference.h"
#include "FakeNodeGroup.h"
#include "FileParser/IDRFileNodeList.h"

namespace NORV {
namespace {

// A node with the reference count a structure parser brings along.
class CTestNode : public CDRFileNode, public CDRReference {};

// A node group as the deep scan keeps one: it holds a reference on each of
// its nodes and removes a node the way the scan's group list does.
class CTestGroup : public CFakeNodeGroup {
public:
    // Each stored pointer is adopted into a temporary that dies at the end of the statement, which
    // gives back the reference Insert took. Removed nodes are no longer in m_nodes, so they are
    // not released twice.
    ~CTestGroup() override
    {
        for (IDRFileNode* node : m_nodes) CDRRefPtr<IDRFileNode>::Adopt(node);
    }
    void* GetInterface(const char* name) override
    {
        IDRUnknown* root = this;
        // The list interface name resolves to the group itself, so a node asking its group for
        // IDRFileNodeList gets this object back.
        return FindInterface(name, this, root, {{kIDRFileNodeListInterface, root}});
    }
    void Insert(IDRFileNode* node)
    {
        // Share takes a new reference and Detach leaves it with the raw pointer, so the vector
        // owns one count per node. In the first test this is why the node's count is 2: the test's
        // pointer plus the group's.
        m_nodes.push_back(CDRRefPtr<IDRFileNode>::Share(node).Detach());
        // The node now holds a reference on the group, which raises the group's count from 1 to 2
        // in the tests.
        node->SetGroupList(this);
    }
    bool RemoveNode(IDRFileNode* node) override
    {
        const auto found = std::find(m_nodes.begin(), m_nodes.end(), node);
        // A null or unknown node returns false and leaves the node's state and counts alone.
        if (!node || found == m_nodes.end()) return false;
        m_nodes.erase(found);
        node->SetNodePtr(nullptr);
        // GetGroupList hands back a counted pointer, so it is adopted here to give that count back
        // at scope end. If the node already names another group, it is left as it is, so a move to
        // that group is not undone.
        CDRRefPtr<IDRFileNodeList> named = CDRRefPtr<IDRFileNodeList>::Adopt(node->GetGroupList());
        if (named.Get() == this) node->SetGroupList(nullptr);
        // Gives back the reference Insert took; if no caller holds one, the node may be destroyed
        // here.
        CDRRefPtr<IDRFileNode>::Adopt(node);
        return true;
    }
    // Stubs: these tests never walk the list or ask for its offsets.
    IDRFileNode* GetNextNode(IDRFileNode*) override { return nullptr; }
    IDRFileNode* GetHeadNode() override { return nullptr; }
    int ListSize() override { return static_cast<int>(m_nodes.size()); }
    unsigned long long GetMinOffset() override { return ~0ull; }
    unsigned long long GetMaxOffset() override { return ~0ull; }
    void Clear() override {}
    void SetNodeListStat(int) override {}
    void CheckNodeFileInfo2FileSystemDrv(IDRFileSystemDrv*) override {}
    // True only when the node is stored exactly once, so a duplicate entry also fails the check.
    bool Lists(IDRFileNode* node) const { return std::count(m_nodes.begin(), m_nodes.end(), node) == 1; }

private:
    // Raw pointers, each owning the one reference Insert took on its node.
    std::vector<IDRFileNode*> m_nodes;
};

using Node = CDRRefPtr<CTestNode>;
using Group = CDRRefPtr<CTestGroup>;

TEST(CDRFileNodeTest, MovingToAnotherGroupLeavesTheOldOne)
{
    Node node = Node::Adopt(new CTestNode());
    Group a = Group::Adopt(new CTestGroup());
    Group b = Group::Adopt(new CTestGroup());
    a->Insert(node.Get());
    // The count of 2 comes from the test's pointer plus the group's stored reference; the group's
    // 2 comes from the test's pointer plus the node's.
    EXPECT_EQ(node->GetCount(), 2);
    EXPECT_EQ(a->GetCount(), 2);

    // Moving to b makes a drop the node through RemoveNode. That brings a back to 1 and the node
    // back to 1, and b goes to 2.
    node->SetGroupList(b.Get());
    EXPECT_FALSE(a->Lists(node.Get()));
    EXPECT_EQ(a->GetCount(), 1) << "the old group is released";
    EXPECT_EQ(b->GetCount(), 2) << "the node holds one reference on its group";
    EXPECT_EQ(node->GetCount(), 1) << "the old group's reference to the node is given back";
    CDRRefPtr<IDRFileNodeList> current = CDRRefPtr<IDRFileNodeList>::Adopt(node->GetGroupList());
    EXPECT_EQ(current.Get(), b.Get());
}

TEST(CDRFileNodeTest, LeavingTheGroupReleasesIt)
{
    Node node = Node::Adopt(new CTestNode());
    Group a = Group::Adopt(new CTestGroup());
    // The node points at a without a ever recording it, so only the node's reference on the group
    // is counted.
    node->SetGroupList(a.Get());
    EXPECT_EQ(a->GetCount(), 2);
    node->SetGroupList(nullptr);
    EXPECT_EQ(a->GetCount(), 1);
    // With no group, GetGroupList returns null, so there is nothing to release.
    EXPECT_EQ(node->GetGroupList(), nullptr);
}

TEST(CDRFileNodeTest, DestroyedNodeReleasesItsGroup)
{
    Group a = Group::Adopt(new CTestGroup());
    {
        Node node = Node::Adopt(new CTestNode());
        // The inner scope ends with the node's last reference, and its destruction must give back
        // the group's count, from 2 to 1.
        node->SetGroupList(a.Get());
        EXPECT_EQ(a->GetCount(), 2);
    }
    EXPECT_EQ(a->GetCount(), 1);
}

TEST(CDRFileNodeTest, UsedStateKeepsTheLowByte)
{
    Node node = Node::Adopt(new CTestNode());
    EXPECT_EQ(node->GetUsedStat(), 0xFF);
    // Only the low byte of 0x100 is kept, so the stored value and the returned value are both 0.
    EXPECT_EQ(node->SetUsedStat(0x100), 0);
    EXPECT_EQ(node->GetUsedStat(), 0);
}

TEST(CDRFileNodeTest, BaseAnswersAreNeutral)
{
    Node node = Node::Adopt(new CTestNode());
    Node other = Node::Adopt(new CTestNode());
    // The base class's defaults: 2 minimum nodes, a single group type, insertion allowed, and
    // kNoIndex until a parent index is set.
    EXPECT_EQ(node->GetMinNodes(), 2);
    EXPECT_EQ(node->GetNodeGroupType(other.Get()), FILE_NODE_GROUP_TYPE_SINGLE);
    EXPECT_TRUE(node->CanBeInsertAfter(other.Get(), 0));
    EXPECT_EQ(node->GetNodeParentIndex(), CDRFileNode::kNoIndex);
    node->SetNodeParentIndex(7);
    EXPECT_EQ(node->GetNodeParentIndex(), 7u);
    // The base class ignores SetNodeIndex, so the index reads 0 afterwards.
    node->SetNodeIndex(9);
    EXPECT_EQ(node->GetNodeIndex(), 0u) << "the plain base keeps no index";
    EXPECT_EQ(node->GetFileInfos(0), nullptr);
    CLUSER_SECTOR_INDEX* runs = nullptr;
    // With no runs, the base class returns -1 both for the cluster buffer and for the partition
    // offset.
    EXPECT_EQ(node->GetClusersBuffer(runs), -1);
    EXPECT_EQ(node->GetPartitionOffset(), -1);
}

TEST(CDRFileNodeTest, AnswersItsInterfaceNames)
{
    Node node = Node::Adopt(new CTestNode());
    IDRFileNode* asNode = node.Get();
    // The node's own interface name must return the node pointer itself. The reference and unknown
    // names must return something; an unrelated name returns null.
    EXPECT_EQ(node->GetInterface(kIDRFileNodeInterface), asNode);
    EXPECT_NE(node->GetInterface(kIDRReferenceInterface), nullptr);
    EXPECT_NE(node->GetInterface(kIDRUnknownInterface), nullptr);
    EXPECT_EQ(node->GetInterface("IDRFileParserInterface"), nullptr);
}

}  // namespace
}  // namespace NORV
