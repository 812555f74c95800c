#include "FakeStructureNode.h"

using namespace NORV;

CFakeStructureNode::CFakeStructureNode(const tagFakeNodeShape& shape)
    : CDRStructureParser(shape.position, shape.kind, FILE_PARSER_TYPE_NODE, nullptr, nullptr, nullptr,
                         shape.maxDistance, 0),
      m_shape(shape)
{
    m_nNodeIndex = shape.index;
}

void CFakeStructureNode::AddRecord(IDRFileInfo* record)
{
    m_vecFileInfos.push_back(CDRRefPtr<IDRUnknown>::Share(record));
}

CDRRefPtr<CFakeStructureNode> MakeFakeNode(const tagFakeNodeShape& shape)
{
    return CDRRefPtr<CFakeStructureNode>::Adopt(new CFakeStructureNode(shape));
}
