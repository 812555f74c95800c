/*
 * Supplies the PDF handler, whose RenameFile ignores its limit and does nothing.
 */
#include "ProductAdapter/CPdfRename.h"

namespace NORV {

void CPdfRename::RenameFile(int) {}

IRenameFile* CreatePdfRename() { return new CPdfRename(); }

}  // namespace NORV
