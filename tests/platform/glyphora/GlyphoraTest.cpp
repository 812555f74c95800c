/*
 * Tests the function that maps a file-name extension to a picture, which comes back as an untyped
 * pointer to a QImage and is handed back through TvrReleaseCGImageRef. With no running
 * QGuiApplication, or for a null or empty extension, no picture comes back. Inside an application,
 * each picture returned is a non-null square image. With every icon search path cleared and an
 * unknown theme set, known types still get a picture shared by their category, while an unknown
 * type gets none.
 */
#include "glyphora/Glyphora.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QIcon>
#include <QImage>

#include <cstdlib>

// The offscreen platform plugin keeps its screen objects until the process ends.
extern "C" const char* __lsan_default_suppressions() { return "leak:QPlatformScreen\nleak:libqoffscreen.so\n"; }

TEST(Glyphora, NoPictureWithoutAnExtensionOrAGraphicalApplication)
{
    // These checks run before any QGuiApplication exists in this test, so even a real extension
    // like txt yields nothing, and releasing null must be tolerated.
    EXPECT_EQ(TVRGetCGImageRefFromFileType(nullptr), nullptr);
    EXPECT_EQ(TVRGetCGImageRefFromFileType(""), nullptr);
    EXPECT_EQ(TVRGetCGImageRefFromFileType("txt"), nullptr) << "no application runs";
    TvrReleaseCGImageRef(nullptr);
}

TEST(Glyphora, PicturesInsideAnApplicationAreSquareImagesOrNothing)
{
    // The final 0 keeps any platform already set in the environment; otherwise offscreen lets the
    // application start without a display.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    int argc = 1;
    char name[] = "GlyphoraTest";
    char* argv[] = {name, nullptr};
    QGuiApplication application(argc, argv);
    // Which types have a picture depends on the installed icon theme.
    for (const char* extension : {"txt", "png", "pdf", "no-such-type"}) {
        SCOPED_TRACE(extension);
        void* image = TVRGetCGImageRefFromFileType(extension);
        if (!image) continue;
        const auto* picture = static_cast<const QImage*>(image);
        EXPECT_FALSE(picture->isNull());
        EXPECT_EQ(picture->width(), picture->height());
        TvrReleaseCGImageRef(image);
    }
    EXPECT_EQ(TVRGetCGImageRefFromFileType(""), nullptr);
}

TEST(Glyphora, WithoutAThemeEveryKnownTypeHasItsCategoryPicture)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    int argc = 1;
    char name[] = "GlyphoraTest";
    char* argv[] = {name, nullptr};
    QGuiApplication application(argc, argv);
    // Clearing both search paths and naming a theme that does not exist means no picture can come
    // from a theme.
    QIcon::setThemeSearchPaths({});
    QIcon::setFallbackSearchPaths({});
    QIcon::setThemeName(QStringLiteral("no-such-theme"));
    auto centre = [](const char* extension) {
        void* image = TVRGetCGImageRefFromFileType(extension);
        EXPECT_TRUE(image) << extension;
        if (!image) return QRgb(0);
        const auto* picture = static_cast<const QImage*>(image);
        EXPECT_EQ(picture->width(), picture->height());
        // One pixel at half the width and a third of the height is the picture's fingerprint:
        // equal pixels mean the same category picture, different pixels a different one.
        const QRgb pixel = picture->pixel(picture->width() / 2, picture->height() / 3);
        TvrReleaseCGImageRef(image);
        return pixel;
    };
    const QRgb png = centre("png");
    EXPECT_EQ(centre("jpg"), png) << "one picture per category";
    for (const char* other : {"mp4", "mp3", "txt", "zip"}) EXPECT_NE(centre(other), png) << other;
    // pdf and txt must fall in one category.
    EXPECT_EQ(centre("pdf"), centre("txt"));
    EXPECT_NE(qAlpha(png), 0);
    EXPECT_EQ(TVRGetCGImageRefFromFileType("no-such-type"), nullptr) << "an unknown type has no picture";
}
