// Copying a partition's information nodes into another store: the texts,
// integers and identifiers a file system or a found partition carries on.
#pragma once

#include "DataRecoveryCommon/IDRInformation.h"

namespace NORV {

// Which identifiers a copy carries: a file system's copy those the source
// holds (the device's left out); a found partition's all four with the
// device's, zero where the source holds none.
enum class eGuidCopy { Held, AllWithDevice };

// Texts and integers the source does not hold are left out.
void CopyPartitionInfoNodes(IDRInformation& source, IDRInformation& target, eGuidCopy guids);

// Whether the store describes a volume the deep scan rebuilt from what was
// left of it, over a boot sector of its own making; false for null.
bool IsRebuiltVolume(IDRInformation* partition);

}  // namespace NORV
