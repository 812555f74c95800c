/*
 * Turns the bytes and data kind the engine hands for a file into a preview result. Picture kinds
 * are loaded into a QImage, the text kinds are decoded as UTF-16LE, Latin-1 or UTF-8, and any
 * other kind is unsupported. The return value is one of CReadDataThread's read results, and only
 * kReadPicture or kReadText fills its matching output.
 */
#include "PreviewDecode.h"

#include <algorithm>
#include <vector>

#include "CReadDataThread.h"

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

// UTF-16 little-endian with its byte-order mark kept as the first character.
// The last whole unit becomes the terminator, so the text ends before it.
QString DecodeUtf16Le(const unsigned char* bytes, int length)
{
    // An odd last byte is dropped. Example: 6 bytes build three units, the third is overwritten by
    // 0, and the text holds the first two, the byte-order mark included.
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
    // Example: 2000 bytes with byte 0 and byte 512 both zero count as blank, while 1024 bytes
    // never do.
    return length >= kBlankTextMinBytes && bytes[0] == 0 && bytes[kBlankTextSecondZero] == 0;
}

int DecodeText(const unsigned char* bytes, int length, int kind, std::unique_ptr<QString>& out)
{
    QString text;
    if (kind == kKindUtf16Le) {
        if (length < 4) return CReadDataThread::kReadFailed;
        text = DecodeUtf16Le(bytes, length);
        // A UTF-16 text that is empty, as when its first unit is zero, counts as a failure rather
        // than as nothing.
        if (text.isEmpty()) return CReadDataThread::kReadFailed;
    } else if (kind == kKindLatin1) {
        text = QString::fromLatin1(reinterpret_cast<const char*>(bytes), length);
    } else {
        text = QString::fromUtf8(reinterpret_cast<const char*>(bytes), length);
    }
    if (text.isEmpty()) return CReadDataThread::kReadNothing;
    // The blank test looks at the raw bytes, after any kind has decoded to a non-empty text.
    if (LooksBlank(bytes, length)) return CReadDataThread::kReadFailed;
    out = std::make_unique<QString>(std::move(text));
    return CReadDataThread::kReadText;
}

}  // namespace

int DecodePreviewData(const unsigned char* bytes, int length, int kind, std::unique_ptr<QString>& text,
                      std::unique_ptr<QImage>& image)
{
    if (kind == kKindNone) return CReadDataThread::kReadNothing;
    if (kind == kKindPicture || kind == kKindPictureOther) {
        auto picture = std::make_unique<QImage>();
        // Null bytes or a negative length fail before loadFromData is tried; the image is handed
        // out only when it loads.
        if (!bytes || length < 0 || !picture->loadFromData(bytes, length)) return CReadDataThread::kReadFailed;
        image = std::move(picture);
        return CReadDataThread::kReadPicture;
    }
    const bool isText = kind == kKindLatin1 || kind == kKindUtf8 || kind == kKindUtf8Marked ||
                        kind == kKindUtf16Le || kind == kKindUtf8Unsure;
    if (!isText) return CReadDataThread::kReadUnsupported;
    // Null bytes decode as length 0 and a negative length is clamped to 0, so UTF-16 fails and the
    // other text kinds give kReadNothing.
    return DecodeText(bytes, bytes ? std::max(length, 0) : 0, kind, text);
}

