// The recovery's check that a carved file still starts with a signature of
// its format: a hostile head of any length, judged for a file named after
// one row of the parser registration table.
#include <string>
#include <vector>

#include "Common/CDRRefPtr.h"
#include "FileInfo/IDRFileInfo.h"
#include "FileParser/CDRFileParserTable.h"
#include "FuzzInput.h"
#include "ProductAdapter/DRSignatureCheck.h"

using namespace NORV;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = [] {
        InitFileParser();
        return true;
    }();
    (void)registered;
    CFuzzInput input(data, size);
    const tagFILE_PARSER_TABLE rows = FileParserTable();
    const tagFILE_PARSER_ROW& row = rows.rows[input.TakeBelow(rows.count)];
    const std::vector<uint8_t> head = input.TakeRest();
    const CDRRefPtr<IDRFileInfo> record = CDRRefPtr<IDRFileInfo>::Adopt(CreateFileInfo(kDRFileTypeCarved));
    if (!record) return 0;
    const std::string name = std::string("FILE_1.") + row.typeName;
    record->SetFileType(kDRFileTypeCarved);
    record->SetFileName(name.c_str(), static_cast<int>(name.size() + 1));
    CheckSignature(head, record.Get());
    return 0;
}
