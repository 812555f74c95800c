// The names pages give the result trees a scan fills and the check states of
// their items and rows; the values are the engine's, which the models pass on
// (QTreeItemModelEx.cpp holds them to the engine's). A page's include path
// offers the types of the engine's interfaces, not their enumerators.
#pragma once

#include "ProductAdapter/ITreeCtrl.h"

inline constexpr E_TREE_TYPE kPathTree = static_cast<E_TREE_TYPE>(1);
inline constexpr E_TREE_TYPE kDeletedTree = static_cast<E_TREE_TYPE>(2);
inline constexpr E_TREE_TYPE kFileTypeTree = static_cast<E_TREE_TYPE>(3);

inline constexpr E_ITEM_CHECK_STATE kUnchecked = static_cast<E_ITEM_CHECK_STATE>(0);
inline constexpr E_ITEM_CHECK_STATE kChecked = static_cast<E_ITEM_CHECK_STATE>(2);
