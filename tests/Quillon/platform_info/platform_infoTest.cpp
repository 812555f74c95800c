/*
 * Checks platform answers: millisecond timestamps built from whole seconds, GUID text, the system
 * version read from a host-info source, and fixed answers.
 */
#include "platform_info.h"

#include <gtest/gtest.h>

#include <ctime>

#include "FakeHostInfo.h"

using namespace platform_info;

namespace {

TEST(platform_infoTest, TimeStamp)
{
    // 1700000000 seconds becomes 1700000000000, the seconds followed by 000, so the current
    // stamp's seconds must fall between two time() readings.
    EXPECT_EQ(time_stmp_of(1700000000), "1700000000000");
    const long long before = static_cast<long long>(time(nullptr));
    const std::string now = get_time_stmp();
    const long long after = static_cast<long long>(time(nullptr));
    ASSERT_GT(now.size(), 3u);
    EXPECT_EQ(now.substr(now.size() - 3), "000");
    const long long seconds = std::stoll(now.substr(0, now.size() - 3));
    EXPECT_GE(seconds, before);
    EXPECT_LE(seconds, after);
}

// 36 characters with hyphens at positions 8 and 23, and two calls differ.
TEST(platform_infoTest, Guid)
{
    const std::string first = create_guid();
    EXPECT_EQ(first.size(), 36u);
    EXPECT_EQ(first[8], '-');
    EXPECT_EQ(first[23], '-');
    EXPECT_NE(first, create_guid());
}

TEST(platform_infoTest, SystemVersion)
{
    CFakeHostInfo host;
    // No version in the fake gives an empty text; {6, 1, 55} is joined with dots.
    EXPECT_EQ(get_system_version(host), "");
    host.version = hostinfo::SystemVersion{6, 1, 55};
    EXPECT_EQ(get_system_version(host), "6.1.55");
    const std::string real = get_system_version();
    EXPECT_FALSE(real.empty());
}

TEST(platform_infoTest, FixedAnswers)
{
    EXPECT_EQ(get_system_name(), "Mac OS X");
    EXPECT_TRUE(is_system_64bit());
    EXPECT_EQ(get_sys_language(), "Unknown");
    EXPECT_EQ(get_file_version("/bin/true"), "");
}

}  // namespace
