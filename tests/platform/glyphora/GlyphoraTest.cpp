#include "glyphora/Glyphora.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>

#include <cstdlib>

// The offscreen platform plugin keeps its screen objects until the process ends.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:QPlatformScreen\nleak:libqoffscreen.so\n";
}

TEST(Glyphora, NoPictureWithoutAnExtensionOrAGraphicalApplication)
{
    EXPECT_EQ(TVRGetCGImageRefFromFileType(nullptr), nullptr);
    EXPECT_EQ(TVRGetCGImageRefFromFileType(""), nullptr);
    EXPECT_EQ(TVRGetCGImageRefFromFileType("txt"), nullptr) << "no application runs";
    TvrReleaseCGImageRef(nullptr);
}

TEST(Glyphora, PicturesInsideAnApplicationAreSquareImagesOrNothing)
{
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
