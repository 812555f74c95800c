/*
 * Reaches a structure parser's node side through its interface query and reads what that node
 * hands out, wrapping returned objects in reference pointers that either adopt or share them.
 */
#include "StructureNodes.h"

using namespace NORV;

IDRFileNode* NodeOf(IDRFileParser& parser)
{
    return static_cast<IDRFileNode*>(parser.GetInterface(kIDRFileNodeInterface));
}

CDRRefPtr<IDRApfsBTreeNode> ApfsNodeObject(IDRFileParser& parser)
{
    IDRApfsBTreeNode* node = nullptr;
    NodeOf(parser)->GetCustomInfo(&node, sizeof(node));
    return CDRRefPtr<IDRApfsBTreeNode>::Adopt(node);
}

std::string RecordName(IDRFileInfo& record)
{
    std::string name(1024, '\0');
    record.GetFileName(&name[0], static_cast<int>(name.size()));
    return name.substr(0, name.find('\0'));
}

CDRRefPtr<IDRFileInfo> NodeRecord(IDRFileNode& node, int index)
{
    CDRRefPtr<IDRUnknown> info = CDRRefPtr<IDRUnknown>::Adopt(node.GetFileInfos(index));
    // The record is shared rather than adopted because info already owns the reference
    // GetFileInfos returned; an object that is not a record gives null.
    return CDRRefPtr<IDRFileInfo>::Share(dynamic_cast<IDRFileInfo*>(info.Get()));
}
