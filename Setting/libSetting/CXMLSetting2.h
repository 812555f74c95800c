// The store of libSetting kept in an XML file (see XmlFile.h); names that are
// not XML names are refused, so the file always reads back.
#pragma once

#include <string>

#include "CSetting2.h"

class CXMLSetting2 : public CSetting2 {
public:
    CXMLSetting2(const char* path, int mode) : CSetting2(path, mode) {}

protected:
    bool LoadFileImpl() override;
    bool SaveFileImpl() override;
    bool AcceptsName(const std::string& name) const override;
};
