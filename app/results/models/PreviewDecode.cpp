#include "PreviewDecode.h"

#include <QBuffer>
#include <QImageReader>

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

// A picture's header may claim any size: a few bytes of a damaged file would
// otherwise have the decoder fill gigabytes. 64 megapixels covers the
// largest camera pictures; real pictures, even of one flat colour, take more
// than a byte per 4096 pixels.
constexpr long long kMaxPicturePixels = 64LL * 1000 * 1000;
constexpr long long kMaxPixelsPerByte = 4096;

std::unique_ptr<QImage> DecodePicture(const unsigned char* bytes, int length)
{
    if (!bytes || length <= 0) return nullptr;
    QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes), length);
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    // A format that cannot tell its size before decoding is not risked.
    if (!size.isValid() || size.isEmpty()) return nullptr;
    const long long pixels = static_cast<long long>(size.width()) * size.height();
    if (pixels > kMaxPicturePixels || pixels / kMaxPixelsPerByte > length) return nullptr;
    auto picture = std::make_unique<QImage>();
    if (!reader.read(picture.get())) return nullptr;
    return picture;
}

// UTF-16 little-endian with its byte-order mark kept as the first character.
// The last whole unit becomes the terminator, so the text ends before it.
QString DecodeUtf16Le(const unsigned char* bytes, int length)
{
    std::vector<char16_t> units(static_cast<size_t>(length) / 2);
    for (size_t i = 0; i < units.size(); ++i) units[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    units.back() = 0;
    size_t count = 0;
    while (units[count] != 0) ++count;
    return QString(reinterpret_cast<const QChar*>(units.data()), static_cast<int>(count));
}

bool LooksBlank(const unsigned char* bytes, int length)
{
    return length >= kBlankTextMinBytes && bytes[0] == 0 && bytes[kBlankTextSecondZero] == 0;
}

int DecodeText(const unsigned char* bytes, int length, int kind, std::unique_ptr<QString>& out)
{
    QString text;
    if (kind == kKindUtf16Le) {
        if (length < 4) return CReadDataThread::kReadFailed;
        text = DecodeUtf16Le(bytes, length);
        if (text.isEmpty()) return CReadDataThread::kReadFailed;
    } else if (kind == kKindLatin1) {
        text = QString::fromLatin1(reinterpret_cast<const char*>(bytes), length);
    } else {
        text = QString::fromUtf8(reinterpret_cast<const char*>(bytes), length);
    }
    if (text.isEmpty()) return CReadDataThread::kReadNothing;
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
        std::unique_ptr<QImage> picture = DecodePicture(bytes, length);
        if (!picture) return CReadDataThread::kReadFailed;
        image = std::move(picture);
        return CReadDataThread::kReadPicture;
    }
    const bool isText = kind == kKindLatin1 || kind == kKindUtf8 || kind == kKindUtf8Marked || kind == kKindUtf16Le ||
                        kind == kKindUtf8Unsure;
    if (!isText) return CReadDataThread::kReadUnsupported;
    return DecodeText(bytes, bytes ? std::max(length, 0) : 0, kind, text);
}
