/*
 * Checks that CTmpFile makes a new empty file in the folder $TMPDIR names, its name starting
 * "tmpf" and ending in the given text, with mode 0600, and that the file stays after the object is
 * gone; a folder that does not exist gives an empty path. CScopedTmpDir sets TMPDIR for one test
 * and afterwards restores it or removes it.
 */
#include "CTmpFile.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <string>

#include "TestFolder.h"

using namespace xlo;

namespace {

// Points $TMPDIR at a folder for one test.
class CScopedTmpDir {
public:
    explicit CScopedTmpDir(const std::string& folder)
    {
        const char* old = getenv("TMPDIR");
        // Whether TMPDIR was set at all is kept, so the destructor removes it again instead of
        // setting it to an empty value.
        m_had = old != nullptr;
        if (m_had) m_old = old;
        setenv("TMPDIR", folder.c_str(), 1);
    }
    ~CScopedTmpDir()
    {
        if (m_had) {
            setenv("TMPDIR", m_old.c_str(), 1);
        } else {
            unsetenv("TMPDIR");
        }
    }

private:
    bool m_had = false;
    std::string m_old;
};

TEST(CTmpFileTest, NewPrivateFileThatOutlivesTheObject)
{
    CTestFolder folder;
    CScopedTmpDir tmpDir(folder.Path());
    std::string first, second;
    {
        CTmpFile a(".share");
        CTmpFile b(".share");
        first = a.GetPath();
        second = b.GetPath();
    }
    // Two objects with the same ending still get different files.
    EXPECT_NE(first, second);
    for (const std::string& path : {first, second}) {
        SCOPED_TRACE(path);
        // The extra 5 characters cover "/tmpf" after the folder's path.
        EXPECT_EQ(path.compare(0, folder.Path().size() + 5, folder.Path() + "/tmpf"), 0);
        ASSERT_GT(path.size(), 6u);
        EXPECT_EQ(path.substr(path.size() - 6), ".share");
        struct stat info;
        ASSERT_EQ(stat(path.c_str(), &info), 0);
        EXPECT_TRUE(S_ISREG(info.st_mode));
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        EXPECT_EQ(info.st_size, 0);
    }
}

TEST(CTmpFileTest, UnusableFolderGivesEmptyPath)
{
    CScopedTmpDir tmpDir("/nonexistent/folder");
    // With a folder that does not exist no file can be made, and GetPath gives "".
    EXPECT_EQ(CTmpFile(".share").GetPath(), "");
}

}  // namespace
