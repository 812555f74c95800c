// An INI settings file read by libSetting, saved and read again.
#include "FuzzFile.h"
#include "ISetting2.h"
#include "SettingsReadBack.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CFuzzFile file(data, size, "settings.ini");
    CheckSaveReadsBack([&] { return CreateSetting2(file.Path().c_str(), 0, 2); });
    return 0;
}
