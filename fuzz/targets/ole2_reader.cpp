// The input as an older Office document in the compound file format: its
// tables, property set and Word, Excel and PowerPoint text, read once from
// memory (as the preview does, with the preview's text limit) and once
// through a file record and its stream (as renaming does, limit 32).
#include <string>
#include <vector>

#include "Common/CDRRefPtr.h"
#include "FileInfo/IDRFileInfo.h"
#include "FileSystemCommon/IDRFileStream.h"
#include "FuzzInput.h"
#include "ProductAdapter/CComDocFileFormat.h"

using namespace NORV;

namespace {

const char* const kNames[] = {"1.doc", "1.xls", "1.ppt", "1.suo"};

void ReadInMemory(std::vector<uint8_t>& image)
{
    CComDocFileFormat reader;
    reader.Init(image.data(), static_cast<int>(image.size()), 1);
    if (reader.InitInstance(image.data(), static_cast<int>(image.size())) != 0) return;
    COM_DOCUMENT_SUMMARY_INFORMATION info;
    reader.ReadDocumentSummary(&info);
    std::string text;
    unsigned int count = 0;
    reader.ReadTxtFromExcel2003(text, count);
    reader.ReadTxtFromWord2003(text, count);
    reader.ReadTxtFromPowerPoint2003(text, count);
}

void Rename(const std::vector<uint8_t>& image, const char* name)
{
    CDRRefPtr<IDRFileInfo> record = CDRRefPtr<IDRFileInfo>::Adopt(CreateFileInfo(21));
    record->SetFileName(name, 0);
    record->SetFileSize(image.size());
    CDRRefPtr<IDRFileStream> stream =
        CDRRefPtr<IDRFileStream>::Adopt(CreateBufferIndexStream(image.data(), static_cast<long long>(image.size())));
    CDRRefPtr<IRenameFile> handler = CDRRefPtr<IRenameFile>::Adopt(CreateComDocumentRename());
    handler->Init(record.Get(), stream.Get());
    handler->RenameFile(32);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CFuzzInput input(data, size);
    const char* name = kNames[input.TakeBelow(4)];
    std::vector<uint8_t> image = input.TakeRest();
    ReadInMemory(image);
    Rename(image, name);
    return 0;
}
