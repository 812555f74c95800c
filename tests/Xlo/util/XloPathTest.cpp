/*
 * Exercises the path helpers on real files and links built under temporary CTestFolder trees. It
 * covers how AbsolutePath resolves dots, links and missing tails, folder and file-name extraction,
 * trailing separators, size and kind queries, folder creation, tree deletion and ExecutablePath.
 * Each test builds its own tree. The one test that changes the working folder restores it before
 * it ends.
 */
#include "XloPath.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "TestFolder.h"

using namespace xlo;

namespace {

TEST(XloPathTest, AbsolutePathOfExistingAndMissingEntries)
{
    CTestFolder folder;
    const std::string base = folder.Path();
    folder.MakeFolder("a");
    folder.Write("a/c", "x");
    // The link points at folder "a", so every expected path that runs through "link" is written
    // with "a" instead.
    ASSERT_EQ(symlink((base + "/a").c_str(), (base + "/link").c_str()), 0);
    struct Case {
        const char* why;
        std::string path;
        std::string absolute;
    };
    // Only the existing prefix is resolved; the missing tail is appended, and a ".." in it drops
    // the preceding missing name, so "/a/missing/../y" gives "/a/y". A path that uses a regular
    // file as a folder yields an empty string.
    const Case cases[] = {
        {"existing file", base + "/a/c", base + "/a/c"},
        {"dots and a link resolved", base + "/a/./../link/c", base + "/a/c"},
        {"missing entries kept after the existing part", base + "/link/missing/x", base + "/a/missing/x"},
        {"dot-dot inside the missing part", base + "/a/missing/../y", base + "/a/y"},
        {"trailing separator kept", base + "/a/", base + "/a/"},
        {"trailing separator kept on a missing folder", base + "/a/new/", base + "/a/new/"},
        {"empty path", "", ""},
        {"a file used as a folder", base + "/a/c/d", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(AbsolutePath(c.path), c.absolute);
    }
}

TEST(XloPathTest, AbsolutePathLongerThan1024Bytes)
{
    CTestFolder folder;
    std::string path = folder.Path();
    const std::string name(100, 'n');
    // Folders with 100-character names are nested until the path passes 1500 bytes, so each helper
    // must handle a path longer than 1024 bytes. Every mkdir must succeed because each one creates
    // the parent of the next.
    while (path.size() < 1500) {
        path += "/" + name;
        ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
    }
    EXPECT_EQ(AbsolutePath(path), path);
    EXPECT_EQ(AbsolutePath(path + "/missing"), path + "/missing");
    EXPECT_EQ(ExtractFileName(path + "/f"), "f");
}

TEST(XloPathTest, RelativePathsStartAtTheWorkingFolder)
{
    CTestFolder folder;
    // The working folder is saved because chdir changes state for the whole process; it is
    // restored at the end.
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof(previous)), nullptr);
    ASSERT_EQ(chdir(folder.Path().c_str()), 0);
    // A relative path is joined onto the working folder, and a bare name's folder is the working
    // folder with a trailing separator.
    EXPECT_EQ(AbsolutePath("x/y"), folder.Path() + "/x/y");
    EXPECT_EQ(ExtractFolder("name"), folder.Path() + "/");
    ASSERT_EQ(chdir(previous), 0);
}

TEST(XloPathTest, FolderAndFileNameOfAPath)
{
    CTestFolder folder;
    folder.MakeFolder("a");
    folder.MakeFolder("a/b");
    folder.Write("a/b/c", "x");
    EXPECT_EQ(ExtractFolder(folder.File("a/b/c")), folder.File("a/b/"));
    EXPECT_EQ(ExtractFileName(folder.File("a/b/c")), "c");
    EXPECT_EQ(ExtractFolder("/"), "/");
}

TEST(XloPathTest, TrailingSeparator)
{
    struct Case {
        const char* path;
        const char* result;
    };
    // A backslash counts as a separator and is rewritten as '/', and an empty path becomes "/".
    const Case cases[] = {{"", "/"}, {"a", "a/"}, {"a/", "a/"}, {"a\\", "a/"}, {"/", "/"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(IncludeTrailingSeparator(c.path), c.result);
    }
}

TEST(XloPathTest, SizesAndKinds)
{
    CTestFolder folder;
    folder.MakeFolder("d");
    folder.MakeFolder("d/e");
    folder.Write("d/one", std::string(10, 'x'));
    folder.Write("d/e/two", std::string(32, 'y'));
    CTestFolder outside;
    outside.Write("big", std::string(1000, 'z'));
    // A link to a folder is counted as a link, never walked into.
    ASSERT_EQ(symlink(outside.Path().c_str(), folder.File("d/e/out").c_str()), 0);

    EXPECT_EQ(FileSize(folder.File("d/one")), 10u);
    EXPECT_EQ(FileSize(folder.File("missing")), 0u);
    EXPECT_TRUE(IsFile(folder.File("d/one")));
    EXPECT_FALSE(IsFile(folder.File("d")));
    EXPECT_TRUE(IsFolder(folder.File("d")));
    EXPECT_FALSE(IsFolder(folder.File("d/one")));
    EXPECT_FALSE(IsFile(folder.File("missing")));
    // The folder's size is the files' 10 + 32 bytes plus the link's own size, taken as the length
    // of its target path. The 1000-byte file behind the link is not counted.
    uint64_t linkBytes = outside.Path().size();
    EXPECT_EQ(FolderSize(folder.File("d")), 42u + linkBytes);
}

TEST(XloPathTest, MakeFolders)
{
    CTestFolder folder;
    folder.Write("file", "x");
    struct Case {
        const char* why;
        std::string path;
        bool made;
    };
    // Both '/' and '\\' split names, so "p\\q/r" creates p, q and r. A path that already exists
    // still counts as made, and a regular file in the way makes it fail.
    const Case cases[] = {
        {"nested with both separators", folder.Path() + "/p\\q/r", true},
        {"existing path", folder.Path() + "/p/q", true},
        {"a file in the way", folder.Path() + "/file/sub", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(MakeFolders(c.path), c.made);
    }
    EXPECT_TRUE(IsFolder(folder.File("p/q/r")));
}

TEST(XloPathTest, DeleteTreeRemovesLinksNotTheirTargets)
{
    CTestFolder folder;
    CTestFolder outside;
    const std::string kept = outside.Write("kept", "x");
    ASSERT_TRUE(MakeFolders(folder.File("t/u/v")));
    folder.Write("t/u/v/f", "x");
    folder.Write("t/g", "x");
    ASSERT_EQ(symlink(outside.Path().c_str(), folder.File("t/u/out").c_str()), 0);

    // The link "out" is removed without following it, so the file in the other folder survives. A
    // single file can be deleted this way too, but a missing path returns false.
    EXPECT_TRUE(DeleteTree(folder.File("t")));
    EXPECT_FALSE(IsFolder(folder.File("t")));
    EXPECT_TRUE(IsFile(kept));

    const std::string file = folder.Write("single", "x");
    EXPECT_TRUE(DeleteTree(file));
    EXPECT_FALSE(IsFile(file));
    EXPECT_FALSE(DeleteTree(folder.File("missing")));
}

TEST(XloPathTest, DeleteFile)
{
    CTestFolder folder;
    const std::string file = folder.Write("f", "x");
    EXPECT_TRUE(DeleteFile(file));
    EXPECT_FALSE(DeleteFile(file));
}

TEST(XloPathTest, ExecutablePathIsThisProgram)
{
    const std::string path = ExecutablePath();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path[0], '/');
    EXPECT_TRUE(IsFile(path));
    // The expected name is the test binary's own, so this case holds only while the executable is
    // named XloUtilTest.
    EXPECT_EQ(ExtractFileName(path), "XloUtilTest");
}

}  // namespace
