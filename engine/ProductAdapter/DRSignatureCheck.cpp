#include "ProductAdapter/DRSignatureCheck.h"

#include <algorithm>
#include <string>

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

// Whether a parser row, or an alias of one, files this type: only then does
// the type have a signature to look for.
bool HasSignature(unsigned long long type)
{
    tagFILE_TYPE_ALIAS aliases[16];
    for (const tagFILE_PARSER_ROW& row : FileParserTable()) {
        if (MakeFileTypeId(row.typeName) == type) return true;
        const size_t count = std::min(FileTypeAliases(row, aliases, std::size(aliases)), std::size(aliases));
        for (size_t i = 0; i < count; ++i)
            if (aliases[i].type == type) return true;
    }
    return false;
}

}  // namespace

std::size_t SignatureHeadBytes() { return kHeadBytes; }

eSignature CheckSignature(const std::vector<unsigned char>& head, IDRFileInfo* record)
{
    if (!record || head.empty() || !IsCarvedFileType(record->GetFileType())) return eSignature::kNotJudged;
    const std::string name = GetFileName(record);
    const unsigned long long type =
        GetFileExtName(name.c_str(), static_cast<unsigned short>(std::min<size_t>(name.size(), 0xFFFF)));
    if (!HasSignature(type)) return eSignature::kNotJudged;
    const CDRRefPtr<IDRFileParserMgr> parsers = CDRRefPtr<IDRFileParserMgr>::Adopt(GetFileParserMgr());
    if (!parsers) return eSignature::kNotJudged;
    const int length = static_cast<int>(std::min<size_t>(head.size(), kHeadBytes));
    return parsers->IsFileTypeMatchTag(head.data(), length, type) == 1 ? eSignature::kHolds : eSignature::kGone;
}

}  // namespace NORV
