// File-type pictures as Qt pixmaps, the rounded corners of tile pictures and
// the hook through which the engine's icon cache destroys the icons it holds.
#pragma once

#include <QPixmap>

// The platform image (a QImage here) as a pixmap; the image stays the caller's.
QPixmap GetPixMapFromFileType(void* image);
// The file-type picture of the name's extension; null when there is none.
QPixmap GetPixMapFromFileTypeExt(const char* name);
// The picture clipped to a rounded rectangle over its whole size; either
// radius 0 leaves square corners.
QPixmap PixmapToRoundedRect(const QPixmap& picture, int xRadius, int yRadius);
// Deletes the QIcon; false for null.
bool CallBackClearQtIcon(void* icon);
