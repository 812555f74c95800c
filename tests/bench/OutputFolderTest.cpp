// The folder scan_image recovers into: the recovery takes only a full path
// without "." or "..", so a relative OUTDIR or one holding ".." is resolved
// before it is handed over, to the folder a mkdir of it would make.
#include "OutputFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "TestFolder.h"

namespace {

// Runs a case from folder, back where it was afterwards.
class CWorkingFolder {
public:
    explicit CWorkingFolder(const std::string& folder)
    {
        char previous[4096];
        if (getcwd(previous, sizeof(previous)) != nullptr) m_previous = previous;
        m_entered = chdir(folder.c_str()) == 0;
    }
    ~CWorkingFolder()
    {
        if (!m_previous.empty() && chdir(m_previous.c_str()) != 0) ADD_FAILURE() << "working folder not restored";
    }
    CWorkingFolder(const CWorkingFolder&) = delete;
    CWorkingFolder& operator=(const CWorkingFolder&) = delete;

    bool Entered() const { return m_entered; }

private:
    std::string m_previous;
    bool m_entered = false;
};

struct tagFolderCase {
    const char* name;
    const char* given;
    const char* expected;  // below the working folder; nullptr when refused
};

// clang-format off
const tagFolderCase kCases[] = {
    {"a plain name is made in the working folder",      "out",         "out"},
    {"a relative path keeps its folders",               "a/b/out",     "a/b/out"},
    {"dot components and a trailing slash are dropped", "./a/./out/",  "a/out"},
    {"dot-dot climbs out of a folder",                  "a/b/../out",  "a/out"},
    {"dot-dot after a link climbs from its target",     "link/../out", "a/out"},
    {"a missing parent is refused",                     "missing/out", nullptr},
    {"a path ending in dot-dot names no new folder",    "a/..",        nullptr},
    {"a lone dot names no new folder",                  ".",           nullptr},
    {"an empty path is refused",                        "",            nullptr},
    {"the root is refused",                             "/",           nullptr},
};
// clang-format on

TEST(OutputFolder, RelativeFoldersAreTakenFromTheWorkingFolder)
{
    CTestFolder folder;
    folder.MakeFolder("a");
    folder.MakeFolder("a/b");
    ASSERT_EQ(symlink("a/b", folder.File("link").c_str()), 0);
    CWorkingFolder inside(folder.Path());
    ASSERT_TRUE(inside.Entered());
    for (const tagFolderCase& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FullOutputFolder(c.given), c.expected ? folder.File(c.expected) : std::string());
    }
}

TEST(OutputFolder, FullPathsLoseTheirDotDots)
{
    CTestFolder folder;
    folder.MakeFolder("a");
    EXPECT_EQ(FullOutputFolder(folder.File("a/../out")), folder.File("out"));
    EXPECT_EQ(FullOutputFolder("/out"), "/out");
}

}  // namespace
