/*
 * Converts between the engine's UTF-8 C strings and QString.
 */
#include "EngineText.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "VelmoraBasedCodec.h"

QString FromEngineUtf8(const char* text)
{
    // A null pointer reads as an empty text. fromUcs4 relies on wchar_t being four bytes.
    const std::wstring wide = VelmoraBased::utf8_2_wide(text ? text : "");
    return QString::fromUcs4(reinterpret_cast<const uint*>(wide.data()), static_cast<int>(wide.size()));
}

int CopyEngineText(const QString& text, char* buffer, int size)
{
    if (!buffer) return 0;
    QByteArray bytes = text.toUtf8();
    const int zero = bytes.indexOf('\0');
    if (zero >= 0) bytes.truncate(zero);
    // The text is cut at its first NUL. No terminator is written, so a text of exactly size bytes
    // fills the buffer.
    if (bytes.size() > std::max(size, 0)) return 0;
    std::memcpy(buffer, bytes.constData(), static_cast<size_t>(bytes.size()));
    return 1;
}
