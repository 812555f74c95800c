// Grabs a widget to a PNG in the screenshots folder of the test output
// (TOLVAREC_SCREENSHOTS, else "screenshots" in the working folder) and
// returns the picture for pixel probes.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QWidget>

#include <cstdlib>

// Where the picture of that name goes.
inline QString ScreenshotPath(const QString& name)
{
    const char* folder = std::getenv("TOLVAREC_SCREENSHOTS");
    const QDir dir(folder != nullptr && *folder != '\0' ? QString::fromLocal8Bit(folder) : QString("screenshots"));
    dir.mkpath(".");
    return dir.filePath(name + ".png");
}

// While it lives, the application has the program's style sheet with the
// pictures it names found in Resources beside the test program, as the
// program finds them beside itself.
class CProgramStyleSheet {
public:
    CProgramStyleSheet() : m_before(qApp->styleSheet())
    {
        const QString folder = QCoreApplication::applicationDirPath();
        QFile sheet(folder + "/Resources/stylesheet.qss");
        EXPECT_TRUE(sheet.open(QIODevice::ReadOnly)) << "no style sheet beside the test program";
        qApp->setStyleSheet(QString::fromUtf8(sheet.readAll()).replace("imagePath", folder));
    }
    ~CProgramStyleSheet() { qApp->setStyleSheet(m_before); }
    CProgramStyleSheet(const CProgramStyleSheet&) = delete;
    CProgramStyleSheet& operator=(const CProgramStyleSheet&) = delete;

private:
    QString m_before;
};

inline QImage GrabScreenshot(QWidget* widget, const QString& name)
{
    QImage image = widget->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_TRUE(image.save(ScreenshotPath(name))) << "cannot save " << name.toStdString();
    return image;
}

// True when some pixel of area is within tolerance of colour on each channel.
inline bool HasColourNear(const QImage& image, const QRect& area, const QColor& colour, int tolerance)
{
    const QRect clipped = area.intersected(image.rect());
    for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
        for (int x = clipped.left(); x <= clipped.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (std::abs(pixel.red() - colour.red()) <= tolerance &&
                std::abs(pixel.green() - colour.green()) <= tolerance &&
                std::abs(pixel.blue() - colour.blue()) <= tolerance && pixel.alpha() == 255) {
                return true;
            }
        }
    }
    return false;
}

inline QRgb Opaque(int r, int g, int b) { return qRgba(r, g, b, 255); }
