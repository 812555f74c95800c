// How the rebuild reads the recycle bins below a top-level folder of the path
// tree into the trees. InstallEngine installs the recycle-bin reader's
// function here; until then the rebuild adds no recycle-bin contents.
#pragma once

#include "ProductAdapter/ITreeCtrl.h"

namespace NORV {

class CDRProductAdapter;

using DRRecycleBinReader = int (*)(CDRProductAdapter* adapter, ITreeCtrl* pathTree, void* topItem,
                                   ITreeCtrl* deletedTree);

void SetRecycleBinReader(DRRecycleBinReader reader);
DRRecycleBinReader GetRecycleBinReader();

}  // namespace NORV
