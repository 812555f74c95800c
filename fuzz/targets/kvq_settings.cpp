// The services client's enciphered settings: the input deciphered as a value,
// and the input as the settings file the client reads.
#include "CServerSettingMgr.h"
#include "FuzzFile.h"
#include "VelmoraBasedCipher.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    VelmoraBased::velmora_decode(data, static_cast<int>(size), "key", 0);
    CFuzzFile file(data, size, "server.ini");
    CServerSettingMgr settings(file.Path().c_str(), "key");
    return 0;
}
