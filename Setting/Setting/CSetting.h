// The settings store of the first-generation library Setting: the shared
// operations over wide text, with the path and the save-on-free flag. Each
// back-end reads its file in its constructor and overrides SaveFile.
#pragma once

#include <string>

#include "ISetting.h"
#include "LoadFailure.h"
#include "SettingOperations.h"

class CSetting : public SettingCore::CSettingOperations<ISetting, wchar_t> {
public:
    // Writes nothing; the back-ends write their files.
    bool SaveFile() override { return true; }
    void Free() override;

protected:
    CSetting(const wchar_t* path, bool saveOnFree) : m_saveOnFree(saveOnFree), m_path(path) {}

    const std::wstring& GetPath() const { return m_path; }
    std::string GetPathUtf8() const;

    // A file that exists and did not load is moved aside before the first
    // save; false when it could not be, and the save must not go on.
    void NoteLoad(bool loaded) { m_loadFailure.Note(GetPathUtf8(), loaded); }
    bool ClearWayForSave() { return m_loadFailure.ClearWay(GetPathUtf8()); }

private:
    bool m_saveOnFree;
    std::wstring m_path;
    SettingCore::CLoadFailure m_loadFailure;
};
