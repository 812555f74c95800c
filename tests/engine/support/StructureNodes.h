// Readers of what a structure parser leaves behind: its node side, the
// records of that node and the B-tree node object of an APFS node parser.
// Kept apart from StructureScan, which makes volume images, so that tests
// of the scan itself read nodes without the file-system tools.
#pragma once

#include <string>

#include "APFS/IDRApfsBTreeNode.h"
#include "Common/CDRRefPtr.h"
#include "FileInfo/IDRFileInfo.h"
#include "FileParser/IDRFileNode.h"
#include "FileParser/IDRFileParser.h"

// A parser's node side.
NORV::IDRFileNode* NodeOf(NORV::IDRFileParser& parser);
// The B-tree node object an APFS node parser made, or null.
NORV::CDRRefPtr<NORV::IDRApfsBTreeNode> ApfsNodeObject(NORV::IDRFileParser& parser);

std::string RecordName(NORV::IDRFileInfo& record);
// The record a node yields at index, or null.
NORV::CDRRefPtr<NORV::IDRFileInfo> NodeRecord(NORV::IDRFileNode& node, int index);
