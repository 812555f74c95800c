// The walk of a path a user names resolves its links as the kernel would,
// keeps what does not exist yet as written, and never runs away on a loop.
#include "diskarb/PathWalk.h"

#include <gtest/gtest.h>

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "TestFolder.h"

namespace {

struct tagWalkCase {
    const char* name;
    const char* typed;     // below the folder; a leading "!" is taken as it is
    const char* resolved;  // below the folder; a leading "!" is taken as it is
};

// clang-format off
const tagWalkCase kCases[] = {
    {"a folder as written",                  "/a",           "/a"},
    {"a link to a full path",                "/full",        "/a"},
    {"a link relative to its folder",        "/relative",    "/a"},
    {"a link to a link",                     "/twice/b",     "/a/b"},
    {"what does not exist yet, as written",  "/full/x/y",    "/a/x/y"},
    {"dot-dot after a link leaves its target", "/full/b/..", "/a"},
    {"dots and doubled slashes",             "//a/./b",      "/a/b"},
    {"a dangling link leads where it names", "/dangling/x",  "/nowhere/x"},
    {"a loop of links ends",                 "/loop/x",      "/loop/x"},
    {"not a full path: nothing looked at",   "!full/x",      "!full/x"},
};
// clang-format on

std::string Under(const std::string& base, const char* text)
{
    return text[0] == '!' ? std::string(text + 1) : base + text;
}

TEST(PathWalk, ResolvesLinksAsTheKernelWalksThem)
{
    CTestFolder folder;
    char real[PATH_MAX];
    ASSERT_NE(::realpath(folder.Path().c_str(), real), nullptr);
    const std::string base = real;
    ASSERT_EQ(::mkdir((base + "/a").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((base + "/a/b").c_str(), 0700), 0);
    ASSERT_EQ(::symlink((base + "/a").c_str(), (base + "/full").c_str()), 0);
    ASSERT_EQ(::symlink("a", (base + "/relative").c_str()), 0);
    ASSERT_EQ(::symlink("relative", (base + "/twice").c_str()), 0);
    ASSERT_EQ(::symlink("nowhere", (base + "/dangling").c_str()), 0);
    ASSERT_EQ(::symlink("loop", (base + "/loop").c_str()), 0);
    for (const tagWalkCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::optional<std::string> resolved = diskarb::ResolveAnswering(Under(base, c.typed));
        ASSERT_TRUE(resolved.has_value()) << "a look did not answer";
        EXPECT_EQ(*resolved, Under(base, c.resolved));
    }
}

}  // namespace
