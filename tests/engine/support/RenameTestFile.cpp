/*
 * Wraps a name and a byte buffer into a file record and a stream over the buffer, runs a rename
 * handler against them and reads back the name the handler leaves on the record.
 */
#include "RenameTestFile.h"

#include "ProductAdapter/DRRecordName.h"

namespace NORV {

// The stream reads bytes in place, which works because bytes is declared, and so built, before
// stream.
RenameTestFile::RenameTestFile(const std::string& name, const std::vector<uint8_t>& data)
    : bytes(data),
      record(CDRRefPtr<IDRFileInfo>::Adopt(CreateFileInfo(kDRFileTypeCarvedFirst + 1))),
      stream(
          CDRRefPtr<IDRFileStream>::Adopt(CreateBufferIndexStream(bytes.data(), static_cast<long long>(bytes.size()))))
{
    record->SetFileName(name.c_str(), static_cast<int>(name.size()));
    record->SetFileSize(bytes.size());
}

std::string RenameTestFile::Name() const { return RecordNameUtf8(record.Get()); }

std::string RenameTestFile::RunHandler(RenameFileCreate create)
{
    CDRRefPtr<IRenameFile> handler = CDRRefPtr<IRenameFile>::Adopt(create());
    handler->Init(record.Get(), stream.Get());
    handler->RenameFile(32);
    return Name();
}

}  // namespace NORV
