/*
 * Builds a structure-parser node from a tagFakeNodeShape: the base gets the position, kind and
 * maxDistance, and the shape is kept for the overridden answers. Records added are held by shared
 * reference in the node's file-info list.
 */
#include "FakeCarvedNode.h"

using namespace NORV;

CFakeCarvedNode::CFakeCarvedNode(const tagFakeNodeShape& shape)
    : CDRStructureParser(shape.position, shape.kind, FILE_PARSER_TYPE_NODE, nullptr, nullptr, nullptr,
                         shape.maxDistance, 0),
      m_shape(shape),
      m_partitionOffset(shape.partitionOffset)
{
    m_nNodeIndex = shape.index;
}

void CFakeCarvedNode::AddRecord(IDRFileInfo* record) { m_vecFileInfos.push_back(CDRRefPtr<IDRUnknown>::Share(record)); }

CDRRefPtr<CFakeCarvedNode> MakeFakeNode(const tagFakeNodeShape& shape)
{
    return CDRRefPtr<CFakeCarvedNode>::Adopt(new CFakeCarvedNode(shape));
}
