#include "QuillonSettings.h"

#include "CTrustedFile.h"
#include "ISetting2.h"
#include "VelmoraBasedFile.h"

namespace quillon {

namespace {

constexpr char kSection[] = "keys";
constexpr int kIniType = 0;
constexpr int kReadAtCreation = 2;

std::string Text(ISetting2& store, const char* key)
{
    const char* value = store.GetString(kSection, key, "");
    return value != nullptr ? value : "";
}

}  // namespace

tagQuillonSettings ReadQuillonSettings(const std::string& path)
{
    tagQuillonSettings settings;
    // The keys, ids and the console host are trusted only from a file that nobody
    // else could have written; what is read is the file that was checked.
    const xlo::CTrustedFile file = xlo::CTrustedFile::Open(path, xlo::eTrustedUse::Read);
    if (!file.IsTrusted()) return settings;
    ISetting2* store = CreateSetting2(file.DescriptorPath().c_str(), kIniType, kReadAtCreation);
    if (store == nullptr) return settings;
    settings.serverPublicKey = Text(*store, "server_public_key");
    settings.clientPrivateKey = Text(*store, "client_private_key");
    settings.consoleHost = Text(*store, "console_host");
    settings.applicationId = Text(*store, "application_id");
    settings.applicationKey = Text(*store, "application_key");
    store->Free();
    return settings;
}

tagQuillonSettings ReadQuillonSettingsBesideExecutable()
{
    const std::string executable = VelmoraBased::velmora_get_executable_path();
    if (executable.empty()) return tagQuillonSettings();
    return ReadQuillonSettings(VelmoraBased::velmora_extract_file_path(executable.c_str()) + kQuillonSettingsFile);
}

}  // namespace quillon
