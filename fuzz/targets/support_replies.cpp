// A reply of the support host as the shell's workers read it: as an envelope,
// as the opened switch reply and as the opened update reply.
#include <memory>
#include <string>
#include <vector>

#include "CAppServerGlobalSetting.h"
#include "FuzzFile.h"
#include "ReadUpdateData.h"

namespace {

constexpr unsigned kInputsPerSetting = 256;

// Without a support host its worker ends at once; the parsing is called here.
class CFuzzSetting : public CAppServerGlobalSetting {
public:
    explicit CFuzzSetting(const std::string& statePath) : CAppServerGlobalSetting(statePath, tagSupportPost()) {}
    using CAppServerGlobalSetting::ParseRes;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string opened;
    CSupportExchange::OpenReply(text, opened);

    UpdateInformation latest;
    std::vector<UpdateInformation*> history;
    try {
        ReadUpdateData(text, latest, history);
    } catch (...) {
        // A member of the wrong type fails the check; what was read stays.
    }
    for (UpdateInformation* record : history) delete record;

    // One object for many inputs: making one starts a thread and reads its
    // file. Its scene list grows by each input's pairs, so it is made anew
    // now and then.
    static CFuzzFile folder(data, 0, "empty");
    static std::unique_ptr<CFuzzSetting> setting;
    static unsigned inputs = 0;
    if (inputs++ % kInputsPerSetting == 0) {
        setting.reset();
        setting = std::make_unique<CFuzzSetting>(folder.Beside("app_config.ini"));
    }
    setting->ParseRes(text);
    return 0;
}
