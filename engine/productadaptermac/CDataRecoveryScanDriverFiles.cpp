// Reading found files: streams handed to the pages and ranges read from them.
#include "FileSystemCommon/IDRFileStream.h"
#include "productadaptermac/CDataRecoveryScanDriver.h"
#include "productadaptermac/DRScanDriverTables.h"

using namespace NORV;

// The file-id read refuses a missing adapter, a missing buffer or a range that ReadRangeAllowed
// rejects, returning -1; otherwise it returns the adapter's result unchanged.
int CDataRecoveryScanDriver::ReadFileBuf(tagSTD_FILEINFO info, unsigned char* buffer, unsigned long long bufferLength,
                                         unsigned long long from, unsigned long long to)
{
    if (!m_adapter || !buffer || !ReadRangeAllowed(from, to, bufferLength)) return -1;
    return m_adapter->ReadFileBuf(info.fileId, buffer, bufferLength, from, to);
}

void* CDataRecoveryScanDriver::GetStream(tagSTD_FILEINFO info)
{
    return m_adapter ? m_adapter->GetStream(info.fileId) : nullptr;
}

// The caller's reference to the stream from GetStream is handed to a temporary ref pointer, which
// releases it at the end of this statement.
void CDataRecoveryScanDriver::FreeStream(void* stream)
{
    CDRRefPtr<IDRFileStream>::Adopt(static_cast<IDRFileStream*>(stream));
}

int CDataRecoveryScanDriver::ReadFileBuf(void* stream, unsigned char* buffer, unsigned long long bufferLength,
                                         unsigned long long from, unsigned long long to)
{
    auto* file = static_cast<IDRFileStream*>(stream);
    if (!file || !buffer || !ReadRangeAllowed(from, to, bufferLength)) return -1;
    // The stream's own size bounds the range: a negative size or an end past it gives -1 before
    // any read, e.g. size 100, from 90, to 120 gives -1.
    const long long size = file->GetSize();
    if (size < 0 || to > static_cast<unsigned long long>(size)) return -1;
    // The count read and returned is to - from, so from 10 to 74 reads 64 bytes at offset 10 and
    // returns 64; a nonzero Read result gives -1.
    const unsigned int length = static_cast<unsigned int>(to - from);
    if (file->Read(static_cast<long long>(from), buffer, length) != 0) return -1;
    return static_cast<int>(length);
}
