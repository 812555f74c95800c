/*
 * Saves, frees and opens the libSetting store, and builds it for the exported CreateSetting2.
 * Creation picks the INI or the XML back-end by type, reads the file when the mode asks for it,
 * and hands out the store. Free saves first when the mode asks for it, then deletes the store.
 */
#include "CSetting2.h"

#include <cassert>
#include <memory>

#include "CINISetting2.h"
#include "CXMLSetting2.h"

bool CSetting2::SaveFile()
{
    return SettingCore::Guarded(false, [&] { return m_loadFailure.ClearWay(m_path) && SaveFileImpl(); });
}

void CSetting2::Free()
{
    // kLoad alone never saves at Free. The save's result is dropped because the store is destroyed
    // right after.
    if ((m_mode & (kSaveOnFree | kLoadAndSave)) != 0) SaveFile();
    delete this;
}

void CSetting2::Open()
{
    // The read's outcome is recorded against the path, so that a failed read is dealt with before
    // the first save.
    if ((m_mode & (kLoad | kLoadAndSave)) != 0) m_loadFailure.Note(m_path, LoadFileImpl());
}

namespace {

enum eSettingType { kIniSetting = 0, kXmlSetting = 1 };

}  // namespace

extern "C" __attribute__((visibility("default"))) ISetting2* CreateSetting2(const char* path, int type, int mode)
{
    if (path == nullptr) return nullptr;
    assert((type == kIniSetting || type == kXmlSetting) && "unknown settings file type");
    return SettingCore::Guarded<ISetting2*>(nullptr, [&]() -> ISetting2* {
        std::unique_ptr<CSetting2> setting;
        if (type == kIniSetting) {
            setting = std::make_unique<CINISetting2>(path, mode);
        } else if (type == kXmlSetting) {
            setting = std::make_unique<CXMLSetting2>(path, mode);
        } else {
            return nullptr;
        }
        // Open runs while the unique_ptr still owns the store, so if it throws, the store is freed
        // and nothing is handed out.
        setting->Open();
        return setting.release();
    });
}
