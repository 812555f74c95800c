// The first-generation store kept in an INI file (see IniText.h for the text
// form). Unlike libSetting, only values have their backslashes paired, and
// empty section names and keys read from the file are kept.
#pragma once

#include "CSetting.h"

class CINISetting : public CSetting {
public:
    // A file that cannot be read gives an empty store (see CSetting::NoteLoad).
    CINISetting(const wchar_t* path, bool saveOnFree);

    bool SaveFile() override;

private:
    void LoadFile();
};
