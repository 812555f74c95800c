// The content of a found file, as the engine hands it for a preview,
// decoded by its data kind into a picture or a text. The bytes come from the
// disk: any length and content is handled.
#pragma once

#include <QImage>
#include <QString>

#include <memory>

// A result of CReadDataThread (picture, text, failed, unsupported, nothing);
// `text` or `image` is set for a text or a picture.
int DecodePreviewData(const unsigned char* bytes, int length, int kind, std::unique_ptr<QString>& text,
                      std::unique_ptr<QImage>& image);
