// The style sheet text: cut at a zero byte, read as Latin-1, pictures
// pointed at the program's folder.
#include "AppStyleSheet.h"

#include <gtest/gtest.h>

namespace {

TEST(AppStyleSheet, TextAsTheProgramSetsIt)
{
    // Rows that hold a zero byte build their QByteArray with an explicit length (28 and 4). The
    // pointer-only constructor would stop at the zero by itself, and the cut would go untested.
    struct Row {
        const char* why;
        QByteArray bytes;
        QString expected;
    };
    // clang-format off
    const Row rows[] = {
        {"imagePath becomes the folder", QByteArray("QLabel{image:url(imagePath/Resources/a.png);}"),
         "QLabel{image:url(/opt/app/Resources/a.png);}"},
        {"every occurrence", QByteArray("a{x:url(imagePath/1.png)} b{x:url(imagePath/2.png)}"),
         "a{x:url(/opt/app/1.png)} b{x:url(/opt/app/2.png)}"},
        {"case-sensitive", QByteArray("a{x:url(ImagePath/1.png)}"), "a{x:url(ImagePath/1.png)}"},
        {"a zero byte cuts the sheet", QByteArray("a{color:red;}\0b{color:blue;}", 28), "a{color:red;}"},
        {"a zero byte first leaves nothing", QByteArray("\0a{}", 4), ""},
        {"bytes above 127 are Latin-1", QByteArray("a{font-family:\"\xe9\";}"), QString::fromUtf8("a{font-family:\"é\";}")},
        {"empty file", QByteArray(), ""},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        // The Latin-1 row's expected text is written as UTF-8 source so that é compares as the one
        // character U+00E9, the code the single byte 0xE9 maps to in Latin-1.
        EXPECT_EQ(StyleSheetText(row.bytes, "/opt/app"), row.expected);
    }
}

}  // namespace
