/*
 * Reads one result row's data for the preview on a worker thread and turns it into a result code
 * plus, for pictures and text, a decoded QImage or QString. run checks the stop request and the
 * file size, asks the engine for the bytes with a callback that can tell it to stop, decodes them
 * and then frees the engine's buffer. The stop request is checked both before and after the engine
 * call, and a stop wins over every other outcome. The destructor requests a stop and waits, so the
 * thread has finished before its members are destroyed.
 */
#include "CReadDataThread.h"

#include <vector>

#include "ProductAdapter/DRFacadeCalls.h"

namespace {

// Data kinds the engine hands with the bytes.
constexpr int kKindNone = 0;
constexpr int kKindPicture = 4;
constexpr int kKindPictureOther = 9;
constexpr int kKindLatin1 = 13;
constexpr int kKindUtf8 = 14;
constexpr int kKindUtf8Marked = 15;
constexpr int kKindUtf16Le = 16;
constexpr int kKindUtf8Unsure = 18;

// A text this long with zeros at both places is a binary file read as text.
constexpr int kBlankTextMinBytes = 1025;
constexpr int kBlankTextSecondZero = 512;

// The engine's callback answers.
constexpr int kCallbackGoOn = 1;
constexpr int kCallbackStop = 2;

// UTF-16 little-endian with its byte-order mark kept as the first character.
// The last whole unit becomes the terminator, so the text ends before it.
QString DecodeUtf16Le(const unsigned char* bytes, int length)
{
    // Six bytes give three units, and the third is zeroed, leaving the mark and one character. An
    // odd last byte is dropped, and the zeroed last unit makes sure the count loop stops.
    std::vector<char16_t> units(static_cast<size_t>(length) / 2);
    for (size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    units.back() = 0;
    size_t count = 0;
    while (units[count] != 0) ++count;
    return QString(reinterpret_cast<const QChar*>(units.data()), static_cast<int>(count));
}

bool LooksBlank(const unsigned char* bytes, int length)
{
    // Runs on the raw bytes after decoding; a text shorter than 1025 bytes is never treated as
    // blank.
    return length >= kBlankTextMinBytes && bytes[0] == 0 && bytes[kBlankTextSecondZero] == 0;
}

}  // namespace

CReadDataThread::CReadDataThread(QObject* parent, int row, unsigned long long fileSize, tagCALLFUNCTIONPARA para,
                                 tagTreeListInfo views)
    : QThread(parent), m_row(row), m_fileSize(fileSize), m_para(para), m_views(views)
{
}

CReadDataThread::~CReadDataThread()
{
    RequestStop();
    wait();
}

// Handed to the engine with this as its argument; it answers stop once a stop is requested and go
// on otherwise, a null argument included.
int CReadDataThread::GetFileDataCallback(void* thread)
{
    const auto* reader = static_cast<const CReadDataThread*>(thread);
    return reader && reader->IsStopRequested() ? kCallbackStop : kCallbackGoOn;
}

void CReadDataThread::run()
{
    m_result = kReadStopped;
    if (IsStopRequested()) return;
    // A file that is too large is refused before any read.
    if (m_fileSize > kMaxReadBytes) {
        m_result = kReadTooLarge;
        return;
    }
    unsigned char* bytes = nullptr;
    int kind = 0;
    int length = 0;
    const int answer = NORV::PrePareForPreview(m_row, m_para, m_views, bytes, kind, length,
                                               reinterpret_cast<void*>(&GetFileDataCallback), this);
    if (IsStopRequested()) m_result = kReadStopped;
    else if (length > 0 && static_cast<unsigned long long>(length) > kMaxReadBytes) m_result = kReadTooLarge;
    else if (answer == -1 || length < 0) m_result = kReadFailed;
    else m_result = Decode(bytes, length, kind);
    NORV::FreeMemoryForExternal(bytes);
}

int CReadDataThread::Decode(const unsigned char* bytes, int length, int kind)
{
    if (kind == kKindNone) return kReadNothing;
    if (kind == kKindPicture || kind == kKindPictureOther) {
        auto image = std::make_unique<QImage>();
        if (!bytes || !image->loadFromData(bytes, length)) return kReadFailed;
        m_image = std::move(image);
        return kReadPicture;
    }
    const bool text = kind == kKindLatin1 || kind == kKindUtf8 || kind == kKindUtf8Marked ||
                      kind == kKindUtf16Le || kind == kKindUtf8Unsure;
    if (!text) return kReadUnsupported;
    // With null bytes the length counts as zero, so Latin-1 and UTF-8 yield nothing and UTF-16
    // fails its four-byte minimum.
    return DecodeText(bytes, bytes ? length : 0, kind);
}

int CReadDataThread::DecodeText(const unsigned char* bytes, int length, int kind)
{
    QString text;
    if (kind == kKindUtf16Le) {
        if (length < 4) return kReadFailed;
        text = DecodeUtf16Le(bytes, length);
        if (text.isEmpty()) return kReadFailed;
    } else if (kind == kKindLatin1) {
        text = QString::fromLatin1(reinterpret_cast<const char*>(bytes), length);
    } else {
        text = QString::fromUtf8(reinterpret_cast<const char*>(bytes), length);
    }
    if (text.isEmpty()) return kReadNothing;
    if (LooksBlank(bytes, length)) return kReadFailed;
    m_text = std::make_unique<QString>(std::move(text));
    return kReadText;
}
