// The input as a JPEG file: marker segments, comment and the EXIF block, named by its rename handler.
#include "ProductAdapter/CJpgFileFormat.h"
#include "RenameHandlerRun.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RunRenameHandler(NORV::CreateJpgRename, "IMG_12.jpg", data, size);
    return 0;
}
