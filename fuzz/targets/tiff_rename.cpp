// The input as a TIFF file: header, first directory and EXIF sub-directory, named by its rename handler.
#include "ProductAdapter/CTiffFileFormat.h"
#include "RenameHandlerRun.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RunRenameHandler(NORV::CreateTiffRename, "1234.tif", data, size);
    return 0;
}
