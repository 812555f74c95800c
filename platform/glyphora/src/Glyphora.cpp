/*
 * Turns a file extension into a 32-pixel picture for C callers. The extension is mapped to a MIME
 * type by name alone, and the icon theme is asked for that type's icon and then its generic one.
 * When neither renders, a page in a colour chosen by the type's category is painted instead. The
 * image is handed out on the heap and belongs to the caller until TvrReleaseCGImageRef deletes it.
 */
#include "glyphora/Glyphora.h"

#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QMimeDatabase>
#include <QPainter>
#include <QPixmap>

namespace {

constexpr int kPictureSide = 32;

QMimeType TypeOf(const QString& extension)
{
    // The placeholder name "x." lets the database match on the extension only; no file is opened.
    return QMimeDatabase().mimeTypeForFile(QStringLiteral("x.") + extension, QMimeDatabase::MatchExtension);
}

QIcon ThemeIconFor(const QMimeType& type)
{
    QIcon icon = QIcon::fromTheme(type.iconName());
    // The generic name covers a whole family of types, so a theme without the exact icon can still
    // give one.
    if (icon.isNull()) icon = QIcon::fromTheme(type.genericIconName());
    return icon;
}

bool IsArchive(const QMimeType& type)
{
    for (const char* archive :
         {"application/zip", "application/x-tar", "application/gzip", "application/x-7z-compressed",
          "application/vnd.rar", "application/x-rar", "application/x-bzip2", "application/x-xz"})
        if (type.inherits(QString::fromLatin1(archive))) return true;
    return false;
}

bool IsDocument(const QMimeType& type)
{
    const QString name = type.name();
    return name.startsWith(QLatin1String("text/")) || type.inherits(QStringLiteral("text/plain")) ||
           name == QLatin1String("application/pdf") || name == QLatin1String("application/msword") ||
           name.startsWith(QLatin1String("application/vnd.ms-")) ||
           name.startsWith(QLatin1String("application/vnd.openxmlformats")) ||
           name.startsWith(QLatin1String("application/vnd.oasis.opendocument"));
}

// Our own picture of the type's category, for machines without an icon
// theme: a page in the category's colour.
QImage CategoryPicture(const QMimeType& type)
{
    const QString name = type.name();
    QColor colour(120, 120, 120);  // other
    // The first test that matches picks the colour, so the image, video and audio prefixes win
    // over the archive and document tests.
    if (name.startsWith(QLatin1String("image/")))
        colour = QColor(46, 160, 67);
    else if (name.startsWith(QLatin1String("video/")))
        colour = QColor(200, 60, 60);
    else if (name.startsWith(QLatin1String("audio/")))
        colour = QColor(150, 70, 190);
    else if (IsArchive(type))
        colour = QColor(210, 150, 30);
    else if (IsDocument(type))
        colour = QColor(41, 98, 200);
    QImage picture(kPictureSide, kPictureSide, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawRoundedRect(QRectF(5, 2, 22, 28), 3, 3);
    painter.setBrush(Qt::white);
    painter.drawRect(QRectF(9, 20, 14, 3));
    return picture;
}

}  // namespace

extern "C" void* TVRGetCGImageRefFromFileType(const char* extension)
{
    if (!extension || !*extension) return nullptr;
    // Icons are drawn through the window system: none without a graphical application.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return nullptr;
    const QMimeType type = TypeOf(QString::fromUtf8(extension));
    // An unknown extension maps to the default type, which gets null rather than a picture.
    if (!type.isValid() || type.isDefault()) return nullptr;
    const QIcon icon = ThemeIconFor(type);
    QImage image = icon.isNull() ? QImage() : icon.pixmap(kPictureSide, kPictureSide).toImage();
    // A theme icon can still render to a null image; the category picture stands in then as well.
    if (image.isNull()) image = CategoryPicture(type);
    return new QImage(std::move(image));
}

extern "C" void TvrReleaseCGImageRef(void* image) { delete static_cast<QImage*>(image); }
