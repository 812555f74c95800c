/*
 * Checks the POSIX file helpers against real folders made in a CTestFolder per test: nested folder
 * creation, existence, move and delete, recursive delete that leaves link targets alone, wildcard
 * listing, path expansion through links, name and folder extraction, home and executable paths,
 * and file and folder sizes. Listing works through one handle: velmora_find_first returns it
 * positioned on the first match, or null when nothing matches; velmora_find_get_path and
 * velmora_find_is_folder read the current entry; velmora_find_next moves on until it returns
 * false; velmora_find_close releases it.
 */
#include "VelmoraBasedFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "TestFolder.h"

using namespace VelmoraBased;
namespace fs = std::filesystem;

namespace {

// Gives each match's name after its last slash, with folders ending in "/" so the set also
// compares kind.
std::set<std::string> ListNames(const std::string& folder, const char* pattern)
{
    std::set<std::string> names;
    velmora_find_data* find = velmora_find_first(folder.c_str(), pattern);
    // Null means no match, a missing folder or no read permission; nothing is opened, so nothing
    // needs closing.
    if (!find) return names;
    do {
        std::string path = velmora_find_get_path(find);
        names.insert(path.substr(path.rfind('/') + 1) + (velmora_find_is_folder(find) ? "/" : ""));
    } while (velmora_find_next(find));
    velmora_find_close(find);
    return names;
}

TEST(VelmoraFile, MakeDir)
{
    CTestFolder tmp;
    tmp.Write("file", "x");
    struct Case {
        const char* why;
        std::string path;
        bool expected;
    } cases[] = {
        {"every missing level", tmp.File("x/y/z"), true},
        {"existing folder", tmp.Path(), true},
        // Both levels are made, but the final check takes the text as given.
        {"backslashes separate too", tmp.File("p\\q"), false},
        {"doubled separators", tmp.File("m//n/"), true},
        {"under an existing file", tmp.File("file/sub"), false},
        {"the file itself", tmp.File("file"), false},
        {"no parts at all", "/", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // The result says whether the folder exists at the end, so an existing folder and the bare
        // root both give true, while a path under a file fails.
        EXPECT_EQ(velmora_make_dir(c.path.c_str()), c.expected);
    }
    EXPECT_TRUE(velmora_dir_exists((tmp.File("x/y/z")).c_str()));
    EXPECT_TRUE(velmora_dir_exists((tmp.File("p/q")).c_str()));
}

TEST(VelmoraFile, ExistenceMoveAndDelete)
{
    CTestFolder tmp;
    std::string file = tmp.Write("a.txt", "abc");
    struct Case {
        const char* why;
        const char* path;
        bool isFile;
        bool isDir;
    } cases[] = {
        {"file", file.c_str(), true, false},
        {"folder", tmp.Path().c_str(), false, true},
        {"missing", "/nonexistent/velmora", false, false},
        {"empty", "", false, false},
        {"null", nullptr, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // A path counts as at most one of file and folder; null and empty are neither.
        EXPECT_EQ(velmora_file_exists(c.path), c.isFile);
        EXPECT_EQ(velmora_dir_exists(c.path), c.isDir);
    }
    std::string moved = tmp.File("b.txt");
    EXPECT_TRUE(velmora_move_file(file.c_str(), moved.c_str()));
    EXPECT_FALSE(velmora_file_exists(file.c_str()));
    // The source is gone after the first move, so a second move fails; a second delete fails the
    // same way.
    EXPECT_FALSE(velmora_move_file(file.c_str(), moved.c_str()));
    EXPECT_TRUE(velmora_delete_file(moved.c_str()));
    EXPECT_FALSE(velmora_delete_file(moved.c_str()));
}

TEST(VelmoraFile, DeleteDirRemovesTheTreeButNotWhatLinksPointTo)
{
    CTestFolder tmp;
    CTestFolder outside;
    std::string kept = outside.Write("kept.txt", "keep me");
    ASSERT_TRUE(velmora_make_dir((tmp.File("tree/a/b")).c_str()));
    tmp.Write("tree/top.txt", "1");
    tmp.Write("tree/a/b/deep.txt", "2");
    // Both links point into a different folder whose file must survive every delete below.
    ASSERT_EQ(symlink(outside.Path().c_str(), (tmp.File("tree/a/link")).c_str()), 0);
    ASSERT_EQ(symlink(outside.Path().c_str(), (tmp.File("toplink")).c_str()), 0);

    // Removes the whole tree, including the link inside it, without descending into the link's
    // target.
    velmora_delete_dir((tmp.File("tree")).c_str());
    EXPECT_FALSE(fs::exists(tmp.File("tree")));
    velmora_delete_dir((tmp.File("toplink")).c_str());  // the link goes, not its target's content
    EXPECT_FALSE(fs::exists(fs::symlink_status(tmp.File("toplink"))));
    EXPECT_TRUE(velmora_file_exists(kept.c_str()));

    std::string single = tmp.Write("single.txt", "x");
    // A plain file given as the folder is removed too; a missing path at the end has no result to
    // check and must simply not crash.
    velmora_delete_dir(single.c_str());
    EXPECT_FALSE(velmora_file_exists(single.c_str()));
    velmora_delete_dir((tmp.File("missing")).c_str());
}

TEST(VelmoraFile, Listing)
{
    CTestFolder tmp;
    tmp.Write("Report.TXT", "1");
    tmp.Write("notes.txt", "2");
    tmp.Write("image.jpg", "3");
    ASSERT_TRUE(velmora_make_dir((tmp.File("sub.txt")).c_str()));
    ASSERT_TRUE(velmora_make_dir((tmp.File("empty")).c_str()));

    using Names = std::set<std::string>;
    // The match ignores case (Report.TXT matches *.txt) and applies to folders as well, since
    // sub.txt/ is listed.
    EXPECT_EQ(ListNames(tmp.Path(), "*.txt"), (Names{"Report.TXT", "notes.txt", "sub.txt/"}));
    // "*" gives every entry; the set holds no "." or ".." entries.
    EXPECT_EQ(ListNames(tmp.Path(), "*"), (Names{"Report.TXT", "notes.txt", "image.jpg", "sub.txt/", "empty/"}));
    EXPECT_EQ(ListNames(tmp.Path(), "?mage.*"), (Names{"image.jpg"}));
    // A folder path ending in a slash lists the same entries.
    EXPECT_EQ(ListNames(tmp.Path() + "/", "*.jpg"), (Names{"image.jpg"}));

    // An empty folder, no match and a missing folder each give null.
    EXPECT_EQ(velmora_find_first((tmp.File("empty")).c_str(), "*"), nullptr);
    EXPECT_EQ(velmora_find_first(tmp.Path().c_str(), "*.png"), nullptr);
    EXPECT_EQ(velmora_find_first((tmp.File("missing")).c_str(), "*"), nullptr);
}

TEST(VelmoraFile, ListingAFolderWithoutReadPermissionGivesNull)
{
    CTestFolder tmp;
    tmp.Write("inside.txt", "x");
    std::string locked = tmp.File("locked");
    ASSERT_TRUE(velmora_make_dir(locked.c_str()));
    tmp.Write("locked/secret.txt", "x");
    ASSERT_EQ(chmod(tmp.Path().c_str(), 0755), 0);
    // 0311 gives the owner write and search but not read, so the folder can be entered but not
    // listed.
    ASSERT_EQ(chmod(locked.c_str(), 0311), 0);  // enter, but not list
    // Root reads any folder: check as an unprivileged user in a child process.
    EXPECT_EXIT(
        {
            if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) std::_Exit(2);
            std::_Exit(velmora_find_first(locked.c_str(), "*") == nullptr ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    // Read permission comes back so the folder can be listed and removed afterwards.
    chmod(locked.c_str(), 0755);
}

// Path resolution, the slash and extension rules are the shared core's
// (tests/Common/Core/PathTextTest.cpp); here is what this library adds.
TEST(VelmoraFile, PathTextOfNullAndEmpty)
{
    // Null gives the empty string, but the empty string gains a slash.
    EXPECT_EQ(velmora_include_path_backslash(nullptr), "");
    EXPECT_EQ(velmora_include_path_backslash(""), "/");
    EXPECT_EQ(velmora_extract_file_ext(nullptr), "");
    // Only the text after the last dot counts as the extension.
    EXPECT_EQ(velmora_extract_file_ext("/x/y.tar.gz"), ".gz");
}

TEST(VelmoraFile, ExpandAndExtract)
{
    CTestFolder tmp;
    ASSERT_TRUE(velmora_make_dir((tmp.File("real/inner")).c_str()));
    tmp.Write("real/file.txt", "x");
    ASSERT_EQ(symlink((tmp.File("real")).c_str(), (tmp.File("link")).c_str()), 0);
    struct Case {
        const char* why;
        std::string path;
        std::string expected;
    } cases[] = {
        {"existing", tmp.File("real/file.txt"), tmp.File("real/file.txt")},
        {"every missing component kept", tmp.File("link/new/more/x.txt"), tmp.File("real/new/more/x.txt")},
        {"missing with final slash", tmp.File("link/new/"), tmp.File("real/new/")},
        {"under a file gives the empty path", tmp.File("real/file.txt/x"), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // The existing prefix is resolved, the link becoming real/, and missing components are
        // appended as given, a final slash included; a path under a file gives the empty string.
        EXPECT_EQ(velmora_expand_path(c.path.c_str()), c.expected);
    }

    struct PartCase {
        const char* why;
        std::string path;
        std::string name;
        std::string folder;
    } parts[] = {
        {"existing file", tmp.File("link/file.txt"), "file.txt", tmp.File("real/")},
        // A file about to be written into a folder not made yet.
        {"file in a missing folder", tmp.File("real/new/a.txt"), "a.txt", tmp.File("real/new/")},
        {"two missing folders", tmp.File("real/new/more/a.txt"), "a.txt", tmp.File("real/new/more/")},
        {"final slash", tmp.File("link/inner/"), "", tmp.File("real/inner/")},
        {"root", "/", "", "/"},
        {"under a file", tmp.File("real/file.txt/x"), "", ""},
    };
    for (const PartCase& c : parts) {
        SCOPED_TRACE(c.why);
        // Both parts come from the expanded path, so the folder names real/ and always ends in a
        // slash, and a path under a file gives empty parts.
        EXPECT_EQ(velmora_extract_file_name(c.path.c_str()), c.name);
        EXPECT_EQ(velmora_extract_file_path(c.path.c_str()), c.folder);
    }

    std::string previous = fs::current_path().string();
    // Relative paths resolve against the process's current directory; it is restored below, and
    // EXPECT failures do not return early, so the restore always runs.
    fs::current_path(tmp.Path());
    EXPECT_EQ(velmora_extract_file_name("link/file.txt"), "file.txt");
    EXPECT_EQ(velmora_extract_file_path("link/file.txt"), tmp.File("real/"));
    EXPECT_EQ(velmora_expand_path("new/a.txt"), tmp.File("new/a.txt"));
    fs::current_path(previous);
}

TEST(VelmoraFile, HomeAndExecutable)
{
    const char* home = std::getenv("HOME");
    // The home path follows HOME and is empty when it is unset.
    EXPECT_EQ(velmora_get_home_path(), home ? home : "");
    std::string exe = velmora_get_executable_path();
    // Compared with the fully resolved /proc/self/exe, so the result has its links resolved.
    EXPECT_EQ(exe, fs::canonical("/proc/self/exe").string());
    EXPECT_TRUE(velmora_file_exists(exe.c_str()));
}

TEST(VelmoraFile, Sizes)
{
    CTestFolder tmp;
    tmp.Write("a", std::string(100, 'a'));
    ASSERT_TRUE(velmora_make_dir((tmp.File("s/t")).c_str()));
    tmp.Write("s/b", std::string(20, 'b'));
    tmp.Write("s/t/c", std::string(3, 'c'));
    tmp.Write("s/t/empty", "");
    EXPECT_EQ(velmora_get_file_size((tmp.File("a")).c_str()), 100);
    // A missing file gives size 0, not an error.
    EXPECT_EQ(velmora_get_file_size((tmp.File("missing")).c_str()), 0);
    // Sizes add up through every level: 100 + 20 + 3 + 0 = 123, and folder s alone is 20 + 3 = 23.
    EXPECT_EQ(velmora_get_folder_size(tmp.Path().c_str()), 123);
    EXPECT_EQ(velmora_get_folder_size((tmp.File("s")).c_str()), 23);
    EXPECT_EQ(velmora_get_folder_size((tmp.File("missing")).c_str()), 0);
}

}  // namespace
