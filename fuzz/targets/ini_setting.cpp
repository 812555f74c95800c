// An INI settings file read by the first-generation library Setting,
// saved and read again.
#include "FuzzFile.h"
#include "ISetting.h"
#include "SettingsReadBack.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CFuzzFile file(data, size, "settings.ini");
    std::wstring path(file.Path().begin(), file.Path().end());
    CheckSaveReadsBack([&] { return CreateSetting(path.c_str(), false); });
    return 0;
}
