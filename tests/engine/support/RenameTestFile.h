// A carved file for the rename handlers: a file record with a name, the
// file's bytes and a read stream over them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Common/CDRRefPtr.h"
#include "FileInfo/IDRFileInfo.h"
#include "FileSystemCommon/IDRFileStream.h"
#include "ProductAdapter/IRenameFile.h"

namespace NORV {

struct RenameTestFile {
    RenameTestFile(const std::string& name, const std::vector<uint8_t>& bytes);

    std::string Name() const;
    // Creates the handler, binds it, runs RenameFile(32) and releases it;
    // returns the record's name afterwards.
    std::string RunHandler(RenameFileCreate create);

    std::vector<uint8_t> bytes;
    CDRRefPtr<IDRFileInfo> record;
    CDRRefPtr<IDRFileStream> stream;
};

}  // namespace NORV
