// The coding itself is the shared core's (tests/Common/Core/Utf8Test.cpp);
// what stays here is this library's own: the local form.
#include "VelmoraBasedCodec.h"

#include <gtest/gtest.h>

using namespace VelmoraBased;

namespace {

TEST(VelmoraCodec, LocalFormIsACopy)
{
    EXPECT_EQ(local_2_utf8("\xC3\xA9"), "\xC3\xA9");
    EXPECT_EQ(utf8_2_local("\xC3\xA9"), "\xC3\xA9");
    EXPECT_EQ(utf8_2_local("a\xFF"), "a\xFF");
}

}  // namespace
