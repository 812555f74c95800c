/*
 * Gives a file-format handler its view of a recovered file's bytes. Init attaches the file record
 * and stream, or a window of bytes that the caller either lends or has copied. GetBuffer serves
 * offset ranges from that window and reloads it from the stream when a range falls outside.
 * m_borrowed tells whether the window is caller memory or m_ownedWindow; borrowed bytes are never
 * overwritten. The data size comes from the record, or from the first buffer when the record gave
 * none.
 */
#include "ProductAdapter/CBaseFileFormat.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "ProductAdapter/DRRecordName.h"
#include "ProductAdapter/DRRenameText.h"

namespace NORV {

CBaseFileFormat::~CBaseFileFormat() = default;

void* CBaseFileFormat::GetInterface(const char* name)
{
    IRenameFile* self = this;
    void* found = FindInterface(name, static_cast<CDRReference*>(this), self, {{kIRenameFileInterface, self}});
    // A name that matches nothing still yields this object as its IRenameFile.
    return found ? found : self;
}

void CBaseFileFormat::RenameFile(int) {}

void CBaseFileFormat::Init(void* record, void* stream)
{
    if (!record || !stream) return;
    m_record = CDRRefPtr<IDRFileInfo>::Share(static_cast<IDRFileInfo*>(record));
    m_stream = CDRRefPtr<IDRFileStream>::Share(static_cast<IDRFileStream*>(stream));
    // A size taken from an earlier buffer is kept. A record too large for an int gives 0, which
    // lets the next buffer set the size.
    if (m_sizeFromBuffer) return;
    const unsigned long long size = m_record->GetFileSize();
    m_dataSize = size <= static_cast<unsigned long long>(INT_MAX) ? static_cast<int>(size) : 0;
}

void CBaseFileFormat::Init(void* data, int length, int borrowed)
{
    // A buffer shorter than the known data size is refused, so a window starting at 0 covers all
    // the data.
    if (!data || length <= 0 || length < m_dataSize) return;
    unsigned char* bytes = static_cast<unsigned char*>(data);
    if (borrowed) {
        m_ownedWindow.clear();
        m_ownedWindow.shrink_to_fit();
        m_window = bytes;
    } else {
        m_ownedWindow.assign(bytes, bytes + length);
        m_window = m_ownedWindow.data();
    }
    m_borrowed = borrowed ? 1 : 0;
    m_windowLength = length;
    m_windowOffset = 0;
    if (m_dataSize == 0) {
        m_dataSize = length;
        m_sizeFromBuffer = true;
    }
}

bool CBaseFileFormat::WindowServes(unsigned int offset, int length) const
{
    if (!m_window || m_windowOffset < 0 || m_windowOffset >= m_dataSize) return false;
    const unsigned long long start = static_cast<unsigned int>(m_windowOffset);
    // Example: a 50-byte window at offset 100, with data size 1000, serves 30 bytes at 120 but not
    // 31.
    return start <= offset && offset < static_cast<unsigned int>(m_dataSize) &&
           start + static_cast<unsigned int>(m_windowLength) >= static_cast<unsigned long long>(offset) + length;
}

void CBaseFileFormat::FillWindow(unsigned int offset, unsigned int length)
{
    // Zeroing the whole window first keeps the previous contents from showing past a short read.
    std::memset(m_window, 0, static_cast<size_t>(m_windowLength));
    // A short or failed read leaves zeros, the same as unreadable sectors.
    m_stream->Read(static_cast<long long>(offset), m_window, length);
    m_windowOffset = static_cast<int>(offset);
}

bool CBaseFileFormat::ReadTagBlock(unsigned long long offset, unsigned long long sizeBytes,
                                   unsigned char (&block)[kTagBlockBytes])
{
    if (offset >= sizeBytes) return false;
    const int wanted = static_cast<int>(std::min<unsigned long long>(kTagBlockBytes, sizeBytes - offset));
    int available = 0;
    unsigned char* data = nullptr;
    if (GetBuffer(static_cast<unsigned int>(offset), wanted, available, data) != 0 || available < wanted) return false;
    // The block is zeroed so that a range shorter than kTagBlockBytes near the end leaves zeros
    // behind it.
    std::memset(block, 0, sizeof(block));
    std::memcpy(block, data, static_cast<size_t>(wanted));
    return true;
}

int CBaseFileFormat::GetBuffer(unsigned int offset, int length, int& available, unsigned char*& data)
{
    if (length <= 0) return -1;
    if (WindowServes(offset, length)) {
        const unsigned int skip = offset - static_cast<unsigned int>(m_windowOffset);
        data = m_window + skip;
        available = m_windowLength - static_cast<int>(skip);
        return 0;
    }
    const unsigned long long end = static_cast<unsigned long long>(offset) + static_cast<unsigned int>(length);
    if (!m_stream || end > static_cast<unsigned int>(m_dataSize)) return -1;
    const unsigned int left = static_cast<unsigned int>(m_dataSize) - offset;
    // The caller's bytes are never written over: a borrowed window is replaced.
    if (m_window && !m_borrowed && m_windowLength >= length) {
        // An owned window that is large enough is reused and filled as far as it and the data
        // reach. For example, a 4096-byte window at offset 9000 of 10000 reads 1000 bytes and
        // zeroes the rest.
        FillWindow(offset, std::min(static_cast<unsigned int>(m_windowLength), left));
        available = m_windowLength;
    } else {
        // Otherwise a new owned window of exactly length bytes replaces the old one, borrowed or
        // not.
        m_ownedWindow.assign(static_cast<size_t>(length), 0);
        m_window = m_ownedWindow.data();
        m_borrowed = 0;
        m_windowLength = length;
        FillWindow(offset, static_cast<unsigned int>(length));
        available = length;
    }
    data = m_window;
    return 0;
}

bool CBaseFileFormat::IsTmpBufferNeedFree(unsigned char* data, unsigned long length)
{
    if (!data) return false;
    if (!m_window) return true;
    const unsigned char* end = m_window + m_windowLength;
    // True means the pointer range lies outside the window, so the bytes are not the window's.
    const bool inside = data >= m_window && data <= end && length <= static_cast<unsigned long>(end - data);
    return !inside;
}

std::string CBaseFileFormat::GetRecordName() const { return RecordNameUtf8(m_record.Get()); }

void CBaseFileFormat::PrependToRecordName(const std::string& text, size_t maxBytes)
{
    if (!m_record) return;
    const std::string cut = CutUtf8(text, maxBytes);
    if (cut.empty()) return;
    // The cut text and an underscore go before the current name; text that cuts to nothing leaves
    // the name as it was.
    const std::string name = cut + "_" + GetRecordName();
    m_record->SetFileName(name.c_str(), static_cast<int>(name.size()));
}

IRenameFile* CreateBaseRename() { return new CBaseFileFormat(); }

}  // namespace NORV
