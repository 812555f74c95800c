// The settings store of the first-generation library Setting: the shared
// operations over wide text, with the path and the save-on-free flag. Each
// back-end reads its file in its constructor and overrides SaveFile.
#pragma once

#include <string>

#include "ISetting.h"
#include "SettingOperations.h"

class CSetting : public SettingCore::CSettingOperations<ISetting, wchar_t> {
public:
    // Writes nothing; the back-ends write their files.
    bool SaveFile() override { return true; }
    void Free() override;

protected:
    CSetting(const wchar_t* path, bool saveOnFree) : m_saveOnFree(saveOnFree), m_path(path) {}

    const std::wstring& GetPath() const { return m_path; }

private:
    bool m_saveOnFree;
    std::wstring m_path;
};
