// The settings store of libSetting: the shared operations over UTF-8 text,
// with the file path, the mode that decides the automatic reading and
// writing, and the two file operations each back-end implements.
#pragma once

#include <string>

#include "ISetting2.h"
#include "LoadFailure.h"
#include "SettingOperations.h"

class CSetting2 : public SettingCore::CSettingOperations<ISetting2, char> {
public:
    enum eMode { kSaveOnFree = 1, kLoad = 2, kLoadAndSave = 4 };

    bool SaveFile() override;
    void Free() override;

    // Reads the file when the mode asks for it; a missing or unreadable file
    // gives an empty store, and an unreadable one is moved aside before the
    // first save.
    void Open();

protected:
    CSetting2(const char* path, int mode) : m_mode(mode), m_path(path) {}

    // LoadFileImpl adds the file's sections and keys to the store; SaveFileImpl
    // writes the whole store to the path.
    virtual bool LoadFileImpl() = 0;
    virtual bool SaveFileImpl() = 0;

    const std::string& GetPath() const { return m_path; }

private:
    int m_mode;
    std::string m_path;
    SettingCore::CLoadFailure m_loadFailure;
};
