// How the rebuild adds the desktop folders below a top-level folder of the
// path tree. The desktop-folder reader installs its function here; until
// then no desktop folders are added.
#pragma once

#include "ProductAdapter/ITreeCtrl.h"

namespace NORV {

class CDRProductAdapter;

using DRDesktopFolderReader = int (*)(CDRProductAdapter* adapter, ITreeCtrl* pathTree, void* topItem);

void SetDesktopFolderReader(DRDesktopFolderReader reader);
DRDesktopFolderReader GetDesktopFolderReader();

}  // namespace NORV
