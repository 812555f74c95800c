#include "glyphora/Glyphora.h"

#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QMimeDatabase>
#include <QPixmap>

namespace {

constexpr int kPictureSide = 32;

QIcon ThemeIconFor(const QString& extension)
{
    const QMimeType type = QMimeDatabase().mimeTypeForFile(QStringLiteral("x.") + extension,
                                                           QMimeDatabase::MatchExtension);
    if (!type.isValid() || type.isDefault()) return QIcon();
    QIcon icon = QIcon::fromTheme(type.iconName());
    if (icon.isNull()) icon = QIcon::fromTheme(type.genericIconName());
    return icon;
}

}  // namespace

extern "C" void* TVRGetCGImageRefFromFileType(const char* extension)
{
    if (!extension || !*extension) return nullptr;
    // Icons are drawn through the window system: none without a graphical application.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return nullptr;
    const QIcon icon = ThemeIconFor(QString::fromUtf8(extension));
    if (icon.isNull()) return nullptr;
    QImage image = icon.pixmap(kPictureSide, kPictureSide).toImage();
    if (image.isNull()) return nullptr;
    return new QImage(std::move(image));
}

extern "C" void TvrReleaseCGImageRef(void* image)
{
    delete static_cast<QImage*>(image);
}
