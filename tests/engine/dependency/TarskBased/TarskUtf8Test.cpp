// The coding itself is the shared core's (tests/Common/Core/Utf8Test.cpp);
// what stays here is this library's own: the local form.
#include "TarskBased/TarskUtf8.h"

#include <gtest/gtest.h>

#include <string>

namespace TarskBased {
namespace {

TEST(Utf8Conversion, LocalFormIsACopyAndNullIsAProgrammingError)
{
    EXPECT_EQ(local_to_utf8("\xC3\xA9t\xC3\xA9"), "\xC3\xA9t\xC3\xA9");
    EXPECT_EQ(utf8_to_local("a\xFF"), "a\xFF");
    EXPECT_DEATH(local_to_utf8(nullptr), "pText");
    EXPECT_DEATH(utf8_to_local(nullptr), "pText");
}

}  // namespace
}  // namespace TarskBased
