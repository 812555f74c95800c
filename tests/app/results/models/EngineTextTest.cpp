// Names decoded from the engine's UTF-8: plain ASCII takes a short way, and
// must read exactly as the general decoding reads it.
#include "EngineText.h"

#include <gtest/gtest.h>

#include <QString>

namespace {

struct tagDecodeCase {
    const char* why;
    const char* text;
    QString expected;
};

TEST(EngineText, NamesDecodeAlikeWhateverTheirBytes)
{
    // clang-format off
    const tagDecodeCase cases[] = {
        {"no text", nullptr, QString()},
        {"empty", "", QString()},
        {"ASCII", "p000010.jpg", QStringLiteral("p000010.jpg")},
        {"ASCII's last character", "a\x7f", QString::fromLatin1("a\x7f")},
        {"two-byte characters", "\xd0\xa4\xd0\xbe\xd1\x82\xd0\xbe.jpg", QString::fromUtf8("Фото.jpg")},
        {"three-byte characters after ASCII", "IMG \xe7\x85\xa7\xe7\x89\x87", QString::fromUtf8("IMG 照片")},
        {"four-byte character", "\xf0\x9f\x93\xb7.png", QString::fromUtf8("📷.png")},
        {"an invalid byte after ASCII", "ab\xff" "cd", QStringLiteral("ab")},
    };
    // clang-format on
    for (const tagDecodeCase& c : cases) EXPECT_EQ(FromEngineUtf8(c.text), c.expected) << c.why;
}

// A record's name field need not end in a zero byte: the decoding stops at
// the field's end, wherever the character stands.
TEST(EngineText, ANameFieldIsReadNoFurtherThanItsEnd)
{
    const char field[6] = {'p', 'h', 'o', 't', 'o', 's'};
    EXPECT_EQ(FromEngineUtf8(field, 5), QStringLiteral("photo"));
    EXPECT_EQ(FromEngineUtf8(field, sizeof(field)), QStringLiteral("photos"));
    const char wide[4] = {'a', '\xe7', '\x85', '\xa7'};
    EXPECT_EQ(FromEngineUtf8(wide, sizeof(wide)), QString::fromUtf8("a照"));
    EXPECT_EQ(FromEngineUtf8(wide, 3), QStringLiteral("a")) << "a character cut by the field's end";
    const char early[5] = {'a', 'b', '\0', 'c', 'd'};
    EXPECT_EQ(FromEngineUtf8(early, sizeof(early)), QStringLiteral("ab"));
}

}  // namespace
