// The input as an Office Open XML zip image: the parts its central directory
// lists, its preview text, and its renaming through a file record and its
// stream, as docx, xlsx or pptx.
#include <string>
#include <vector>

#include "Common/CDRRefPtr.h"
#include "DataRecoveryCommon/DRUtility.h"
#include "FileInfo/IDRFileInfo.h"
#include "FileSystemCommon/IDRFileStream.h"
#include "FuzzInput.h"
#include "FuzzRequire.h"
#include "ProductAdapter/COfficeXRename.h"
#include "ProductAdapter/DRPreviewFiles.h"
#include "ProductAdapter/DRRuntimeZlib.h"
#include "ProductAdapter/DRZipDirectory.h"

using namespace NORV;

namespace {

// The chosen extension is used twice: as the file type for the preview text and in the name
// "1.docx", "1.xlsx" or "1.pptx" given to the rename handler.
const char* const kExtensions[] = {"docx", "xlsx", "pptx"};

// The stream reads straight from image's buffer, so image must outlive the handler. It does,
// because the caller keeps it until it returns.
void Rename(const std::vector<uint8_t>& image, const std::string& name)
{
    CDRRefPtr<IDRFileInfo> record = CDRRefPtr<IDRFileInfo>::Adopt(CreateFileInfo(21));
    record->SetFileName(name.c_str(), 0);
    record->SetFileSize(image.size());
    CDRRefPtr<IDRFileStream> stream =
        CDRRefPtr<IDRFileStream>::Adopt(CreateBufferIndexStream(image.data(), static_cast<long long>(image.size())));
    CDRRefPtr<IRenameFile> handler = CDRRefPtr<IRenameFile>::Adopt(CreateOfficeXRename());
    handler->Init(record.Get(), stream.Get());
    handler->RenameFile(32);
}

void ListParts(const std::vector<uint8_t>& image)
{
    // dataOffset is checked first so that size minus dataOffset cannot wrap and no sum can
    // overflow. For example, with size 100, dataOffset 90 and compressedSize 20, the check fails
    // because 20 > 10.
    for (const tagZipPart& part : ListZipParts(image.data(), image.size()))
        FuzzRequire(part.dataOffset <= image.size() && part.compressedSize <= image.size() - part.dataOffset,
                    "a listed part's data lies inside the image");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Zlib is loaded on every input before any part is inflated.
    InitCompressZLib(kZlibSoname);
    CFuzzInput input(data, size);
    const std::string extension = kExtensions[input.TakeBelow(3)];
    // The image is everything after the one selector byte.
    const std::vector<uint8_t> image = input.TakeRest();
    ListParts(image);
    std::string text;
    GetOfficePreviewText(MakeFileTypeId(extension), image.data(), image.size(), text);
    Rename(image, "1." + extension);
    return 0;
}
