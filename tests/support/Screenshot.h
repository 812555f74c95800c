// Grabs a widget to a PNG in the screenshots folder of the test output
// (TOLVAREC_SCREENSHOTS, else "screenshots" in the working folder) and
// returns the picture for pixel probes.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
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

inline QRgb Opaque(int r, int g, int b)
{
    return qRgba(r, g, b, 255);
}
