// The first-generation store kept in an XML file (see XmlFile.h): UTF-8 in
// the file, wide text in the store. Names that are not XML names are refused.
#pragma once

#include <string>

#include "CSetting.h"

class CXMLSetting : public CSetting {
public:
    // A file that cannot be read gives an empty store (see CSetting::NoteLoad).
    CXMLSetting(const wchar_t* path, bool saveOnFree);

    bool SaveFile() override;

protected:
    bool AcceptsName(const std::wstring& name) const override;

private:
    void LoadFile();
};
