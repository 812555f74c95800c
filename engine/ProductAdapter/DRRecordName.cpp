/*
 * Reads a file record's name as UTF-8, converting wide names, and splits off a name's extension.
 */
#include "ProductAdapter/DRRecordName.h"

#include <climits>
#include <cstring>
#include <vector>

#include "FileInfo/IDRFileInfo.h"
#include "TarskBased/TarskUtf8.h"

namespace NORV {

std::string RecordNameUtf8(IDRFileInfo* record)
{
    if (!record) return std::string();
    // One extra wchar_t of zeros keeps the name terminated in either encoding; the INT_MAX check
    // keeps the int cast in range.
    const unsigned long long size = record->GetFileNameSize() + sizeof(wchar_t);
    if (size > static_cast<unsigned long long>(INT_MAX)) return std::string();
    std::vector<char> buffer(static_cast<size_t>(size), 0);
    if (record->GetFileName(buffer.data(), static_cast<int>(size)) != 0) return std::string();
    if (record->GetFileNameCodeType() != kDRFileNameWide)
        return std::string(buffer.data(), strnlen(buffer.data(), buffer.size()));
    // c_str() hands the conversion zero-terminated text, so the zero padding copied from the
    // buffer is not converted.
    std::wstring wide(buffer.size() / sizeof(wchar_t), L'\0');
    std::memcpy(&wide[0], buffer.data(), wide.size() * sizeof(wchar_t));
    return TarskBased::wide_to_utf8(wide.c_str());
}

std::string ExtensionOf(const std::string& name)
{
    const size_t dot = name.rfind('.');
    // "a.tar.gz" gives "gz", while "name." and "README" give an empty string.
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

}  // namespace NORV
