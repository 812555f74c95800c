// The registry of rename handlers: the packed lower-case extension of a
// carved file's name (first character in the lowest byte, "jpg" is 0x67706A)
// to the creator of its handler. Filled by the product adapter's
// initialisation before any rename task runs.
#pragma once

#include "ProductAdapter/IRenameFile.h"

namespace NORV {

// Registers every handler of the table once; later calls change nothing.
void InitRenameFile();
// The first registration of an id stays.
void RegisterRenameFile(unsigned long long id, RenameFileCreate create);
// Null when the id has no creator.
RenameFileCreate GetRenameFunc(unsigned long long id);
// Forgets every registration.
void UnInitRenameFile();

}  // namespace NORV
