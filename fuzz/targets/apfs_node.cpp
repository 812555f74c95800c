// The input as APFS B-tree nodes: the first block through the node view (every
// key and value, each value also as an inode), the input as a node of one
// kind, parsed into its records; then the whole input as a device of blocks on
// which an object map and a file-system tree bound to it are walked from
// roots taken from the input.
#include "APFS/CDRApfsInodeView.h"
#include "APFS/CDRApfsNodeView.h"
#include "APFS/IDRApfsBTree.h"
#include "APFS/IDRApfsBTreeNode.h"
#include "FuzzDevice.h"
#include "FuzzInput.h"

using namespace NORV;

namespace {

constexpr int kBlockBytes = 4096;
constexpr uint64_t kMaxEntries = 1024;

void ReadView(ByteSpan block)
{
    auto node = CDRApfsNodeView::From(block);
    if (!node) return;
    const uint64_t entries = std::min(node->EntryCount(), kMaxEntries);
    for (uint64_t i = 0; i < entries; ++i) {
        node->Key(i);
        if (auto value = node->Value(i)) {
            if (auto inode = CDRApfsInodeView::From(block.Sub(value->offset, value->length))) inode->Extras();
        }
    }
}

void ReadRecords(int kind, const std::vector<uint8_t>& bytes)
{
    CDRRefPtr<IDRApfsBTreeNode> node = CDRRefPtr<IDRApfsBTreeNode>::Adopt(
        CreateApfsBTreeNode(kind, bytes.data(), kBlockBytes, 0, static_cast<int>(bytes.size())));
    if (!node) return;
    int64_t keyId = 0, childId = 0;
    for (int i = 0; i < node->GetChildNodeCount(); ++i) node->GetChildNode(i, keyId, childId);
    node->ParseAndClearBuffer();
    tagBTreeNodeINodeInfo inode;
    char name[1024];
    for (int i = 0; i < node->GetNodeInfoNum(); ++i) {
        node->GetINodeInfo(i, inode);
        node->GetFileName(i, name, sizeof(name));
    }
    tagSiblingInfoEx sibling;
    for (int i = 0; i < node->GetSiblingNum(); ++i) node->GetSiblingInfo(i, sibling);
    tagBTreeNodeFileBlocks blocks;
    for (int i = 0; i < node->GetFileBlockNum(); ++i) node->GetFileBlocks(i, blocks);
    apfs_omap_res mapping;
    for (int i = 0; i < node->GetBlockInodeVecSize(); ++i) node->GetBlockInodeVec(i, mapping);
}

void WalkTrees(std::vector<uint8_t> device, int64_t mapRoot, int64_t dirRoot)
{
    auto volume = MakeFuzzVolume(std::move(device));
    CDRRefPtr<IDRApfsBTree> map =
        CDRRefPtr<IDRApfsBTree>::Adopt(CreateApfsBTree(volume.Get(), kBlockBytes, kApfsNodeMap, 0));
    CDRRefPtr<IDRApfsBTree> dir =
        CDRRefPtr<IDRApfsBTree>::Adopt(CreateApfsBTree(volume.Get(), kBlockBytes, kApfsNodeDir, 0));
    if (!map || !dir) return;
    map->SetRootIndex(mapRoot);
    map->LookUpTree(mapRoot);
    dir->SetMapTree(map.Get());
    dir->SetRootIndex(dirRoot);
    dir->LookUpTree(dirRoot);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CFuzzInput input(data, size);
    const int kind = input.TakeByte() % 4;
    const int64_t mapRoot = input.TakeByte();
    const int64_t dirRoot = input.TakeByte();
    std::vector<uint8_t> device = input.TakeRest();
    const std::vector<uint8_t> block(device.begin(), device.begin() + std::min<size_t>(device.size(), kBlockBytes));
    ReadView(ByteSpan(block));
    ReadRecords(kind, device);
    WalkTrees(std::move(device), mapRoot, dirRoot);
    return 0;
}
