// Texts as the engine hands them to the models and takes them back: UTF-8,
// copied out without a terminator and only when the whole text fits.
#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>

// Decoded up to the first invalid sequence, the first zero byte or maxBytes;
// null gives an empty text.
QString FromEngineUtf8(const char* text, size_t maxBytes = SIZE_MAX);
// The text as UTF-8, cut at its first zero character, copied into buffer
// when it fits in size bytes (1), else nothing (0); a negative size counts as 0.
int CopyEngineText(const QString& text, char* buffer, int size);
