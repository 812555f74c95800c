// Runs one rename handler over the input as a carved file's bytes, as the
// rename task does, and requires the name it leaves to be valid UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "Common/CDRRefPtr.h"
#include "FileInfo/IDRFileInfo.h"
#include "FileSystemCommon/IDRFileStream.h"
#include "FuzzRequire.h"
#include "ProductAdapter/DRRecordName.h"
#include "ProductAdapter/DRRenameText.h"
#include "ProductAdapter/IRenameFile.h"

inline void RunRenameHandler(NORV::RenameFileCreate create, const char* name, const uint8_t* data, size_t size)
{
    using namespace NORV;
    CDRRefPtr<IDRFileInfo> record = CDRRefPtr<IDRFileInfo>::Adopt(CreateFileInfo(21));
    CDRRefPtr<IDRFileStream> stream =
        CDRRefPtr<IDRFileStream>::Adopt(CreateBufferIndexStream(data, static_cast<long long>(size)));
    CDRRefPtr<IRenameFile> handler = CDRRefPtr<IRenameFile>::Adopt(create());
    if (!record || !stream || !handler) return;
    record->SetFileName(name, 0);
    record->SetFileSize(size);
    handler->Init(record.Get(), stream.Get());
    handler->RenameFile(32);
    FuzzRequire(record->GetFileSize() == size, "the record's size changed");
    const std::string renamed = RecordNameUtf8(record.Get());
    FuzzRequire(GetStrEnCode(reinterpret_cast<const unsigned char*>(renamed.data()),
                             static_cast<int>(renamed.size())) == renamed,
                "the name is not valid UTF-8");
}
