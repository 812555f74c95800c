// File-type pictures as pixmaps, rounded tile corners and the icon hook.
#include "FilePictures.h"

#include <gtest/gtest.h>

#include <QIcon>
#include <QImage>

namespace {

TEST(FilePicturesTest, FileTypePicturesComeFromTheNamesExtension)
{
    // A null image gives a null pixmap, and a real image keeps its size.
    EXPECT_TRUE(GetPixMapFromFileType(nullptr).isNull());
    QImage image(5, 7, QImage::Format_ARGB32);
    image.fill(Qt::red);
    EXPECT_EQ(GetPixMapFromFileType(&image).size(), QSize(5, 7));
    // The picture is looked up by the text after the dot. A name with no dot, an unknown extension
    // or a null name each give a null pixmap.
    EXPECT_FALSE(GetPixMapFromFileTypeExt("holiday.png").isNull()) << "a known type always has a picture";
    EXPECT_TRUE(GetPixMapFromFileTypeExt("README").isNull()) << "no extension";
    EXPECT_TRUE(GetPixMapFromFileTypeExt("x.no-such-type").isNull());
    EXPECT_TRUE(GetPixMapFromFileTypeExt(nullptr).isNull());
}

TEST(FilePicturesTest, RoundedCornersAreTransparentAndTheMiddleKept)
{
    QPixmap square(40, 30);
    square.fill(Qt::blue);
    struct Case {
        const char* why;
        int xRadius;
        int yRadius;
        bool cornerClear;
    };
    // A corner pixel turns transparent only when both radii are non-zero. The size and the centre
    // colour stay as they were in every case.
    const Case kCases[] = {{"rounded", 8, 8, true}, {"x radius 0", 0, 8, false}, {"y radius 0", 8, 0, false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        const QImage rounded = PixmapToRoundedRect(square, c.xRadius, c.yRadius).toImage();
        ASSERT_EQ(rounded.size(), QSize(40, 30));
        EXPECT_EQ(qAlpha(rounded.pixel(0, 0)) == 0, c.cornerClear);
        EXPECT_EQ(QColor(rounded.pixel(20, 15)), QColor(Qt::blue));
    }
}

TEST(FilePicturesTest, ClearHookDeletesTheIcon)
{
    // The hook reports false for null. It returns true for a real icon after taking ownership, and
    // the test never deletes the icon itself.
    EXPECT_FALSE(CallBackClearQtIcon(nullptr));
    EXPECT_TRUE(CallBackClearQtIcon(new QIcon()));  // the sanitizer sees a leak or a bad delete
}

}  // namespace
