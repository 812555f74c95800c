// The input as a PNG file: chunks, text chunks (inflated ones too) and the EXIF chunk, named by its rename handler.
#include "ProductAdapter/CPngFileFormat.h"
#include "RenameHandlerRun.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RunRenameHandler(NORV::CreatePngRename, "IMAGE_5.png", data, size);
    return 0;
}
