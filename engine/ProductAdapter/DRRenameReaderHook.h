// How carved files are renamed from their content: the rename framework
// installs a function that finds the reader of a record's packed extension,
// binds it to the record and its read stream and runs it once. Until then no
// reader exists and carved files keep their names.
#pragma once

namespace NORV {

class IDRFileInfo;
class IDRFileStream;

// False when no reader exists for the extension; true when one ran, whether
// or not it changed the record's name. stream may be null.
using DRRenameByContent = bool (*)(unsigned long long packedExtension, IDRFileInfo* record, IDRFileStream* stream);

void SetRenameByContent(DRRenameByContent rename);
DRRenameByContent GetRenameByContent();

}  // namespace NORV
