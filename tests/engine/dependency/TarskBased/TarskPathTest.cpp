/*
 * Tests what this library adds to the shared path core. That covers extension handling, joining
 * paths, expanding paths, splitting a path into folder and name, creating unique file names, and
 * finding the home folder and the running executable. Calls that raise are checked with
 * ExpectRaised, which wants a CBaseException with a given code and message start. Calls that catch
 * internally are checked with ExpectRecord, which reads the calling thread's exception record.
 * CTestFolder gives each test its own scratch folder, so the unique-name tests see only the files
 * they made.
 */
#include "TarskBased/TarskPath.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "SavedVariable.h"
#include "TarskBased/TarskErrors.h"
#include "TarskBased/TarskFile.h"
#include "TarskRecord.h"
#include "TestFolder.h"

namespace TarskBased {
namespace {

// Path resolution, the slash and extension rules are the shared core's
// (tests/Common/Core/PathTextTest.cpp); here is what this library adds.
TEST(TarskPath, ChangeFileExtReplacesTheLastComponentsExtension)
{
    // Only the last component's extension counts. In "/x.y/z" the dot is in a folder name, so ".d"
    // is appended. "name." has the extension "." and loses it. A backslash also ends a component,
    // as "a.b\\c" shows.
    struct Case {
        const char* path;
        const char* ext;
        const char* changedToD;
    } cases[] = {
        {"/x.y/z", "", "/x.y/z.d"}, {"/x/y.tar.gz", ".gz", "/x/y.tar.d"},
        {"/a.b/c", "", "/a.b/c.d"}, {"a.b\\c", "", "a.b\\c.d"},
        {"name.", ".", "name.d"},   {"", "", ".d"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(extract_file_ext(c.path), c.ext);
        EXPECT_EQ(change_file_ext(c.path, ".d"), c.changedToD);
    }
}

TEST(TarskPath, PathConnect)
{
    std::string path = "/a";
    // path_connect appends to its first argument in place. After this call path is "/a/b", so the
    // next call starts from there. Passing true adds a trailing slash.
    EXPECT_EQ(path_connect(path, "b", false), "/a/b");
    EXPECT_EQ(path_connect(path, "c", true), "/a/b/c/");
    std::string windows = "d\\";
    // A trailing backslash is replaced by a single forward slash, not doubled, so "d\\" plus "e"
    // gives "d/e".
    EXPECT_EQ(path_connect(windows, "e", false), "d/e");
}

TEST(TarskPath, ExpandRaisesWhatItCannotResolve)
{
    CTestFolder folder;
    // A path that runs through a regular file cannot be expanded, because the file has no
    // children.
    std::string throughFile = folder.Write("file", "") + "/x";
    ExpectRaised([&] { expand_path(throughFile.c_str()); }, kErrGeneral, "Can't expand path, path = " + throughFile);
    ExpectRaised([] { expand_path(""); }, kErrGeneral, "Can't expand path, path = ");
    // An empty path and a null path raise the same error, with nothing after "path = ".
    ExpectRaised([] { expand_path(nullptr); }, kErrGeneral, "Can't expand path, path = ");
    // The folders "a/b" do not exist, yet the path expands to itself. Expansion therefore does not
    // require the path to exist.
    EXPECT_EQ(expand_path((folder.Path() + "/a/b/c.txt").c_str()), folder.Path() + "/a/b/c.txt");
}

TEST(TarskPath, FolderAndNameOfAPath)
{
    CTestFolder folder;
    folder.MakeFolder("dir");
    EXPECT_EQ(extract_file_path(folder.File("dir/file.txt")), folder.File("dir/"));
    EXPECT_EQ(extract_file_name(folder.File("dir/file.txt")), "file.txt");
    EXPECT_EQ(extract_file_name(folder.File("dir/missing/file.txt")), "file.txt");
    EXPECT_EQ(extract_file_name(folder.File("dir/")), "");
    EXPECT_EQ(extract_file_name(folder.Write("f", "") + "/x"), "");  // guarded
    // extract_file_name caught the failure from the path through a file and returned an empty
    // name. The error stays in the thread's record with expand_path's message.
    ExpectRecord(kErrGeneral, "Can't expand path, path = ");
}

TEST(TarskPath, UniqueNamesAreCreatedAndNeverExisting)
{
    CTestFolder folder;
    // Both a.jpg and a_0.jpg are taken, so a_1.jpg is the first free name.
    folder.Write("a.jpg", "a");
    folder.Write("a_0.jpg", "b");
    folder.Write("b", "");
    // The link points nowhere, so a check that follows links would see c.txt as free. The expected
    // c_0.txt shows that the name itself is what is tested.
    ASSERT_EQ(symlink("/nonexistent-target", (folder.File("c.txt")).c_str()), 0);
    struct Case {
        const char* why;
        std::string name;
        std::string expected;
    } cases[] = {
        {"first two taken", folder.File("a.jpg"), folder.File("a_1.jpg")},
        {"free name is used as is", folder.File("new.png"), folder.File("new.png")},
        {"no extension", folder.File("b"), folder.File("b_0")},
        {"dangling link counts as taken", folder.File("c.txt"), folder.File("c_0.txt")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Soiling the record first lets the check below show that a successful call resets the
        // code to 0.
        SoilRecord();
        EXPECT_EQ(GetUnicodeFileName(c.name), c.expected);
        EXPECT_TRUE(file_exists(c.expected.c_str()));  // created, so nobody else gets it
        EXPECT_EQ(GetTarskException()->GetExceptionCode(), 0);
    }
    // The first case created a_1.jpg, so the next request moves on to a_2.jpg.
    EXPECT_EQ(GetUnicodeFileName(folder.File("a.jpg")), folder.File("a_2.jpg"));
    // a_0.jpg still holds its single byte "b".
    EXPECT_EQ(get_file_size(folder.File("a_0.jpg")), 1);  // existing files untouched
}

TEST(TarskPath, UniqueNamesAreNotCutAt255Bytes)
{
    CTestFolder folder;
    std::string relative;
    // Three nested folders of 100 characters each make the full name longer than 300 bytes, well
    // past 255.
    for (int i = 0; i < 3; ++i) {
        relative += (i ? "/" : "") + std::string(100, 'd');
        folder.MakeFolder(relative);
    }
    std::string name = folder.Write(relative + "/photo.jpg", "");
    ASSERT_GT(name.size(), 300u);
    std::string unique = GetUnicodeFileName(name);
    EXPECT_EQ(unique, folder.File(relative) + "/photo_0.jpg");
    EXPECT_TRUE(file_exists(unique.c_str()));
}

TEST(TarskPath, UniqueNameFailsInAFolderThatCannotBeWritten)
{
    // /proc/self accepts no new files, so creating the unique file fails with a file-system error
    // that names the path.
    ExpectRaised([] { GetUnicodeFileName("/proc/self/no-such-file.txt"); }, kErrFileSystemCall,
                 "file_create error, filename is /proc/");
}

TEST(TarskPath, HomeAndExecutable)
{
    SavedVariable home("HOME");
    setenv("HOME", "/home/somebody", 1);
    EXPECT_EQ(get_home_path(), "/home/somebody");
    unsetenv("HOME");
    // Without HOME the call raises not-found and does not fall back to any other source.
    ExpectRaised([] { get_home_path(); }, kErrNotFound, "get_environment_variable error, name = HOME");

    std::string executable = get_executable_path();
    ASSERT_FALSE(executable.empty());
    EXPECT_EQ(executable[0], '/');
    // The running binary is this test program, so its name is known.
    EXPECT_EQ(extract_file_name(executable), "TarskBasedTest");
}

}  // namespace
}  // namespace TarskBased
