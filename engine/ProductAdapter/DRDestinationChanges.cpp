/*
 * Holds the destination calls a test installs in a hook slot, and hands them out with every null
 * entry replaced by the system's own call.
 */
#include "ProductAdapter/DRDestinationChanges.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Common/CDRHookSlot.h"
#include "noreplace/RenameNoReplace.h"

namespace NORV {

namespace {

CDRHookSlot<tagDestinationChanges> g_slot;

// openat takes a variable argument list, so this fixed-signature wrapper gives a pointer of the
// createFile entry's exact type.
int CreateFile(int folderFd, const char* name, int flags, mode_t mode) { return openat(folderFd, name, flags, mode); }

}  // namespace

void SetDestinationChanges(const tagDestinationChanges& changes) { g_slot.Set(changes); }

tagDestinationChanges GetDestinationChanges()
{
    tagDestinationChanges changes = g_slot.Get();
    if (!changes.makeFolder) changes.makeFolder = &mkdirat;
    if (!changes.createFile) changes.createFile = &CreateFile;
    if (!changes.write) changes.write = &write;
    if (!changes.rename) changes.rename = &noreplace::RenameNoReplace;
    if (!changes.remove) changes.remove = &unlinkat;
    return changes;
}

}  // namespace NORV
