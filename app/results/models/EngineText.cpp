#include "EngineText.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

#include "VelmoraBasedCodec.h"

QString FromEngineUtf8(const char* text, size_t maxBytes)
{
    if (!text) return QString();
    const size_t length = strnlen(text, std::min<size_t>(maxBytes, INT_MAX));
    // Most names are plain ASCII: one pass and one allocation, where the
    // general decoding costs two of each (a sort decodes every row's name).
    const bool ascii = std::all_of(text, text + length, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii) return QString::fromLatin1(text, static_cast<int>(length));
    const std::wstring wide = VelmoraBased::utf8_2_wide(std::string(text, length).c_str());
    return QString::fromUcs4(reinterpret_cast<const uint*>(wide.data()), static_cast<int>(wide.size()));
}

int CopyEngineText(const QString& text, char* buffer, int size)
{
    if (!buffer) return 0;
    QByteArray bytes = text.toUtf8();
    const int zero = bytes.indexOf('\0');
    if (zero >= 0) bytes.truncate(zero);
    if (bytes.size() > std::max(size, 0)) return 0;
    std::memcpy(buffer, bytes.constData(), static_cast<size_t>(bytes.size()));
    return 1;
}
