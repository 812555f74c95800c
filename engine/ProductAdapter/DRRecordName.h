// A file record's name as the result views show it.
#pragma once

#include <string>

namespace NORV {

class IDRFileInfo;

// The name in UTF-8, converted when the record keeps it wide; empty for a
// null record or an unreadable name.
std::string RecordNameUtf8(IDRFileInfo* record);

// The text after the last "." of a name, empty without one.
std::string ExtensionOf(const std::string& name);

}  // namespace NORV
