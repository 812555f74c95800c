/*
 * Shared store code: the path as UTF-8, freeing with an optional save, and the exported factory
 * that picks a back-end by the path's last three letters.
 */
#include "CSetting.h"

#include <cwchar>
#include <memory>

#include "CINISetting.h"
#include "CXMLSetting.h"
#include "SettingStrings.h"
#include "VelmoraBasedCodec.h"

std::string CSetting::GetPathUtf8() const { return VelmoraBased::wide_2_utf8(m_path.c_str()); }

void CSetting::Free()
{
    if (m_saveOnFree) SaveFile();
    // CreateSetting makes each store with make_unique and releases it to the caller, so Free
    // deletes it; the pointer is dead afterwards.
    delete this;
}

namespace {

// The last three characters of a path of at least five, ignoring letter case.
bool HasEnding(const wchar_t* path, const wchar_t* ending)
{
    size_t length = std::wcslen(path);
    // wcsnicmp gives false for equal texts. The dot is not checked: "a.xml" and "abxml" both
    // match.
    return length >= 5 && !VelmoraBased::wcsnicmp(path + length - 3, ending, true);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) ISetting* CreateSetting(const wchar_t* path, bool saveOnFree)
{
    if (path == nullptr) return nullptr;
    return SettingCore::Guarded<ISetting*>(nullptr, [&]() -> ISetting* {
        if (HasEnding(path, L"xml")) return std::make_unique<CXMLSetting>(path, saveOnFree).release();
        if (HasEnding(path, L"ini")) return std::make_unique<CINISetting>(path, saveOnFree).release();
        // Any other ending, such as "json", gives null.
        return nullptr;
    });
}
