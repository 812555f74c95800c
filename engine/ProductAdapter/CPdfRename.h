// The handler of PDF files: it names nothing, so a PDF file only gets the
// name cleaning and the renamed mark that every handled file gets.
#pragma once

#include "ProductAdapter/CBaseFileFormat.h"

namespace NORV {

class CPdfRename final : public CBaseFileFormat {
public:
    void RenameFile(int limit) override;
};

IRenameFile* CreatePdfRename();

}  // namespace NORV
