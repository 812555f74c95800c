/*
 * Converts the picture library's file-type images into Qt pixmaps, finding an image by the text
 * after a name's last dot. Rounds a pixmap's corners by painting it through a rounded clip path
 * onto a transparent pixmap of the same size. Supplies the deleter that the engine's icon cache
 * calls for the QIcon objects it holds.
 */
#include "FilePictures.h"

#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstring>

#include "glyphora/Glyphora.h"

QPixmap GetPixMapFromFileType(void* image)
{
    return image ? QPixmap::fromImage(*static_cast<const QImage*>(image)) : QPixmap();
}

QPixmap GetPixMapFromFileTypeExt(const char* name)
{
    // The picture library knows extensions, not names.
    const char* dot = name ? std::strrchr(name, '.') : nullptr;
    if (!dot) return QPixmap();
    // The image can be released right after the call below, because fromImage has already turned
    // its pixels into the pixmap.
    void* image = TVRGetCGImageRefFromFileType(dot + 1);
    const QPixmap picture = GetPixMapFromFileType(image);
    TvrReleaseCGImageRef(image);
    return picture;
}

QPixmap PixmapToRoundedRect(const QPixmap& picture, int xRadius, int yRadius)
{
    QPixmap rounded(picture.size());
    // The pixmap is filled transparent first so that the corners cut off by the clip stay
    // see-through.
    rounded.fill(Qt::transparent);
    if (picture.isNull()) return rounded;
    QPainter painter(&rounded);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rounded.rect()), xRadius, yRadius, Qt::AbsoluteSize);
    painter.setClipPath(clip);
    painter.drawPixmap(0, 0, picture);
    return rounded;
}

bool CallBackClearQtIcon(void* icon)
{
    if (!icon) return false;
    delete static_cast<QIcon*>(icon);
    return true;
}
