/*
 * Checks the path helpers against a real folder tree made in a CTestFolder. ExpandPath resolves
 * links and dots in the part of a path that exists, keeps a missing tail and fails under a file or
 * on empty input. NameOf and FolderOf split an expanded path at its last slash.
 * IncludePathBackslash ends a path with one slash, ExtensionDot finds the dot of the last
 * component, and ExecutablePath names the running test binary. Relative inputs are checked after
 * WorkingFolder moves the process into the tree.
 */
#include "Core/PathText.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "TestFolder.h"

namespace BaseCore {
namespace {

// Runs part of a test inside another working folder.
class WorkingFolder {
public:
    // m_previous is taken in the initializer, before current_path(path) changes the folder. If the
    // switch throws, the destructor never runs, so nothing is switched back, and nothing needs to
    // be.
    explicit WorkingFolder(const std::string& path) : m_previous(std::filesystem::current_path())
    {
        std::filesystem::current_path(path);
    }
    ~WorkingFolder() { std::filesystem::current_path(m_previous); }

private:
    std::filesystem::path m_previous;
};

// Success gives the expansion and failure gives "(failed)". "(untouched)" would only show if
// ExpandPath reported success without writing its output.
std::string Expanded(const std::string& path)
{
    std::string expanded = "(untouched)";
    return ExpandPath(path, expanded) ? expanded : "(failed)";
}

TEST(CorePath, ExpandResolvesWhatExistsAndKeepsTheMissingTail)
{
    CTestFolder folder;
    const std::string root = folder.Path();
    folder.MakeFolder("real");
    folder.MakeFolder("real/inner");
    folder.Write("real/file", "");
    // The link holds an absolute target, so any path through it expands to root + "/real/...".
    ASSERT_EQ(symlink((root + "/real").c_str(), (root + "/link").c_str()), 0);
    struct Case {
        const char* why;
        std::string path;
        std::string expected;
    } cases[] = {
        {"existing folder", root + "/real", root + "/real"},
        {"existing file", root + "/real/file", root + "/real/file"},
        {"final slash kept", root + "/real/", root + "/real/"},
        {"final slash kept through a link", root + "/link/inner/", root + "/real/inner/"},
        {"dots resolved", root + "/real/./../real/file", root + "/real/file"},
        {"link and dots resolved", root + "/link/inner/../file", root + "/real/file"},
        {"link resolved", root + "/link/file", root + "/real/file"},
        {"missing last component", root + "/real/new.jpg", root + "/real/new.jpg"},
        {"missing last component through a link", root + "/link/new.txt", root + "/real/new.txt"},
        {"several missing components", root + "/link/a/b/c.txt", root + "/real/a/b/c.txt"},
        {"dots after a missing component", root + "/real/a/../b/./c", root + "/real/b/c"},
        {"missing folder with final slash", root + "/real/new/", root + "/real/new/"},
        {"root", "/", "/"},
        {"under a file", root + "/real/file/x", "(failed)"},
        {"empty", "", "(failed)"},
    };
    // Rows after the first missing component show that dots are still folded there:
    // root/real/a/../b/./c becomes root/real/b/c, although a and b do not exist.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(Expanded(c.path), c.expected);
    }
    // inside lives to the end of the test, so the relative paths below are taken against root, and
    // the earlier folder is back once the test returns.
    WorkingFolder inside(root);
    EXPECT_EQ(Expanded("real/file"), root + "/real/file");
    EXPECT_EQ(Expanded("real/../link/file"), root + "/real/file");
    EXPECT_EQ(Expanded("missing.txt"), root + "/missing.txt");
    EXPECT_EQ(Expanded("real/new/x"), root + "/real/new/x");
}

// The name is the text after the last slash, and the folder runs up to and including it. With no
// slash, the whole text is the name and the folder is that text plus "/", so "name" gives "name/".
TEST(CorePath, NameAndFolderOfAnExpandedPath)
{
    struct Case {
        const char* why;
        const char* expanded;
        const char* name;
        const char* folder;
    } cases[] = {
        {"file", "/data/new/a.txt", "a.txt", "/data/new/"},
        {"final slash", "/data/new/", "", "/data/new/"},
        {"root", "/", "", "/"},
        {"no slash", "name", "name", "name/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(NameOf(c.expanded), c.name);
        EXPECT_EQ(FolderOf(c.expanded), c.folder);
    }
}

// A "/" is added unless the path already ends in one. A final backslash is replaced, while earlier
// backslashes stay, so "C:\\dir\\" gives "C:\\dir/". An empty path gives "/".
TEST(CorePath, IncludePathBackslash)
{
    struct Case {
        const char* why;
        const char* path;
        const char* expected;
    } cases[] = {
        {"empty", "", "/"},
        {"plain", "/a/b", "/a/b/"},
        {"slash kept", "/a/b/", "/a/b/"},
        {"relative slash kept", "a/", "a/"},
        {"root", "/", "/"},
        {"backslash replaced", "a\\", "a/"},
        {"only the final backslash", "C:\\dir\\", "C:\\dir/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(IncludePathBackslash(c.path), c.expected);
    }
}

// The index counts from the start of the whole string: "/x/y.tar.gz" gives 8, the last dot. Both
// '/' and '\\' end a component, so "a.b\\c" has no extension.
TEST(CorePath, ExtensionComesFromTheLastComponent)
{
    struct Case {
        const char* why;
        std::string path;
        size_t dot;
    } cases[] = {
        {"dotted folder", "/x.y/z", std::string::npos},
        {"dotted folder, short", "/a.b/c", std::string::npos},
        {"last dot", "/x/y.tar.gz", 8},
        {"after a backslash", "a\\b.c", 3},
        {"dot before a backslash", "a.b\\c", std::string::npos},
        {"final dot", "name.", 4},
        {"no dot", "/x/y", std::string::npos},
        {"empty", "", std::string::npos},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(ExtensionDot(c.path), c.dot);
    }
}

TEST(CorePath, ExecutablePathIsTheRunningProgram)
{
    std::string executable = ExecutablePath();
    // Canonicalising /proc/self/exe gives the path of the binary that is running now.
    EXPECT_EQ(executable, std::filesystem::canonical("/proc/self/exe").string());
    EXPECT_EQ(NameOf(executable), "BaseCoreTest");
}

}  // namespace
}  // namespace BaseCore
