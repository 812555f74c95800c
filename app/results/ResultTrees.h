// The names pages give the result trees a scan fills and the check states of
// their items and rows; the values are the engine's, which the models pass on.
#pragma once

#include "ProductAdapter/ITreeCtrl.h"

inline constexpr E_TREE_TYPE kPathTree = kTreePath;
inline constexpr E_TREE_TYPE kDeletedTree = kTreeDeleted;
inline constexpr E_TREE_TYPE kFileTypeTree = kTreeFileType;

inline constexpr E_ITEM_CHECK_STATE kUnchecked = kItemUnchecked;
inline constexpr E_ITEM_CHECK_STATE kChecked = kItemChecked;
