#include "ProductAdapter/DRSignatureCheck.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "Common/CDRRefPtr.h"
#include "DataRecoveryCommon/DRUtility.h"
#include "FileInfo/IDRFileInfo.h"
#include "FileParser/CDRFileParserTable.h"
#include "FileParser/IDRFileParserMgr.h"
#include "ProductAdapter/DRRecoveryNames.h"

namespace NORV {

namespace {

// Every tag lies within the first sector's tag offsets.
constexpr std::size_t kHeadBytes = kMaxParserTagOffset + 1 + kMaxParserTagLength;
// Each tag of a type carries its variant in the top byte; names filed as
// aliases are at most 7 bytes, so their top byte is only the variant.
constexpr unsigned long long kVariantByte = 0xFFull << 56;
// Matches of one head that are looked at; the table has fewer rows.
constexpr int kMaxMatches = 256;

// Whether the row files files of this extension: under its own name, in any
// of its variants, or as one of its aliases.
bool FilesExtension(const tagFILE_PARSER_ROW& row, unsigned long long extension)
{
    if (MakeFileTypeId(row.typeName) == extension) return true;
    tagFILE_TYPE_ALIAS aliases[32];
    const size_t count = std::min(FileTypeAliases(row, aliases, std::size(aliases)), std::size(aliases));
    return std::any_of(aliases, aliases + count, [extension](const tagFILE_TYPE_ALIAS& alias) {
        return (alias.type & ~kVariantByte) == extension;
    });
}

// The type ids of every row that files this extension; empty when no row
// does, and the type then has no signature to look for.
std::vector<unsigned long long> SignatureRows(unsigned long long extension)
{
    std::vector<unsigned long long> rows;
    for (const tagFILE_PARSER_ROW& row : FileParserTable())
        if (FilesExtension(row, extension)) rows.push_back(row.TypeId());
    return rows;
}

// Whether the extension is one of the row's aliases whose files must open
// with its tag.
bool NamesHeadAlias(const tagFILE_PARSER_ROW& row, unsigned long long extension)
{
    const std::string_view aliases(row.headAliases ? row.headAliases : "");
    size_t at = 0;
    while (at < aliases.size()) {
        const size_t end = std::min(aliases.find(' ', at), aliases.size());
        if (end > at && MakeFileTypeId(aliases.substr(at, end - at)) == extension) return true;
        at = end + 1;
    }
    return false;
}

unsigned long long ExtensionOf(const std::string& name)
{
    return GetFileExtName(name.c_str(), static_cast<unsigned short>(std::min<size_t>(name.size(), 0xFFFF)));
}

}  // namespace

std::size_t SignatureHeadBytes() { return kHeadBytes; }

eSignature CheckSignature(const std::vector<unsigned char>& head, IDRFileInfo* record)
{
    if (!record || !IsCarvedFileType(record->GetFileType())) return eSignature::kNotJudged;
    return CheckNamedSignature(head, GetFileName(record));
}

eSignature CheckNamedSignature(const std::vector<unsigned char>& head, const std::string& name)
{
    if (head.empty()) return eSignature::kNotJudged;
    const std::vector<unsigned long long> rows = SignatureRows(ExtensionOf(name));
    if (rows.empty()) return eSignature::kNotJudged;
    const CDRRefPtr<IDRFileParserMgr> parsers = CDRRefPtr<IDRFileParserMgr>::Adopt(GetFileParserMgr());
    if (!parsers) return eSignature::kNotJudged;
    // A file shorter than the tag window is judged as the carver saw it: its
    // sector read on past the file's end.
    std::vector<unsigned char> window(head.begin(),
                                      head.begin() + static_cast<long>(std::min(head.size(), kHeadBytes)));
    window.resize(kHeadBytes, 0);
    unsigned long long matched[kMaxMatches];
    const int count = std::min(parsers->GetAllParserFileType(window.data(), static_cast<int>(window.size()), nullptr,
                                                             matched, nullptr, kMaxMatches),
                               kMaxMatches);
    const bool holds = std::any_of(matched, matched + count, [&rows](unsigned long long type) {
        return std::find(rows.begin(), rows.end(), type) != rows.end();
    });
    return holds ? eSignature::kHolds : eSignature::kGone;
}

bool SignatureRequired(const std::string& name)
{
    const unsigned long long extension = ExtensionOf(name);
    bool required = false;
    for (const tagFILE_PARSER_ROW& row : FileParserTable()) {
        if (row.kind != FILE_PARSER_TYPE_FILE) continue;
        if (MakeFileTypeId(row.typeName) != extension) {
            required = required || NamesHeadAlias(row, extension);
            continue;
        }
        if (row.headOptional) return false;
        required = true;
    }
    return required;
}

}  // namespace NORV
