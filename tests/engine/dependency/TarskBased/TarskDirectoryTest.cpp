/*
 * Tests the directory helpers: case-insensitive wildcard matching, the find_first, find_next and
 * find_close listing of a folder, recursive make_dir and delete_dir, and summing a folder's size.
 * Failures are checked for their code and message, either raised and caught through ExpectRaised
 * or left in the record and read through ExpectRecord. ListSorted turns one listing into name and
 * folder-flag pairs and sorts them, so the comparisons do not depend on the order the listing
 * returns.
 */
#include "TarskBased/TarskDirectory.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "TarskBased/TarskErrors.h"
#include "TarskBased/TarskFile.h"
#include "TarskRecord.h"
#include "TestFolder.h"

namespace TarskBased {
namespace {

struct Listed {
    std::string name;
    bool folder;
    bool operator==(const Listed& o) const { return name == o.name && folder == o.folder; }
};

// find_first raises when nothing matches, so the do-while always has a first entry; each path must
// start with the folder and a slash, and the name kept is the part after it.
std::vector<Listed> ListSorted(const std::string& folder, const char* pattern)
{
    std::vector<Listed> entries;
    HandleKeeper listing(find_first(folder.c_str(), pattern));
    do {
        std::string path = find_get_path(listing.get());
        EXPECT_EQ(path.rfind(folder + "/", 0), 0u) << path;
        entries.push_back({path.substr(folder.size() + 1), find_is_folder(listing.get())});
    } while (find_next(listing.get()));
    std::sort(entries.begin(), entries.end(), [](const Listed& a, const Listed& b) { return a.name < b.name; });
    return entries;
}

// Matching ignores case, '?' takes exactly one character and '*' any run including none; the long
// case, with twelve stars and no 'c' in the name, must still come out false.
TEST(StrMatch, Wildcards)
{
    struct Case {
        const char* name;
        const char* pattern;
        bool expected;
    } cases[] = {
        {"Report.TXT", "*.txt", true},  // case-insensitive
        {"ab", "a?b", false},           // "?" needs a character
        {"", "*", true},
        {"", "?", false},
        {"", "", true},
        {"x", "", false},
        {"abc", "a*c", true},
        {"abc", "a*", true},
        {"abc", "*c*", true},
        {"abcd", "*b*d", true},
        {"abcd", "*b*c", false},
        {"a.b.c", "*.c", true},
        {"aXb", "a?b", true},
        {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab", "*a*a*a*a*a*a*a*a*a*a*a*a*c", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " ~ " + c.pattern);
        EXPECT_EQ(StrMatch(c.name, c.pattern), c.expected);
    }
}

TEST(FindFiles, ListsMatchesWithoutDotEntries)
{
    CTestFolder folder;
    folder.Write("a.txt", "");
    folder.Write("B.TXT", "");
    folder.Write("c.dat", "");
    folder.MakeFolder("sub");
    // Sorting is by plain byte order, so "B.TXT" comes before "a.txt"; "*.txt" matches both
    // despite case, and no "." or ".." entries appear.
    EXPECT_EQ(ListSorted(folder.Path(), "*.txt"), (std::vector<Listed>{{"B.TXT", false}, {"a.txt", false}}));
    EXPECT_EQ(ListSorted(folder.Path(), "*"),
              (std::vector<Listed>{{"B.TXT", false}, {"a.txt", false}, {"c.dat", false}, {"sub", true}}));
    EXPECT_FALSE(find_next(nullptr));
    find_close(nullptr);
}

TEST(FindFiles, LinkToAFolderIsNotAFolder)
{
    CTestFolder folder;
    std::string target = folder.MakeFolder("real");
    ASSERT_EQ(symlink(target.c_str(), (folder.File("link")).c_str()), 0);
    EXPECT_EQ(ListSorted(folder.Path(), "l*"), (std::vector<Listed>{{"link", false}}));
}

// An empty folder raises kErrNotFound, while no match or a missing folder raises kErrGeneral with
// errno text; each message names the folder and pattern joined by a slash.
TEST(FindFiles, FailuresSayWhatWasSearched)
{
    CTestFolder folder;
    std::string empty = folder.MakeFolder("empty");
    std::string full = folder.MakeFolder("full");
    folder.Write("full/a.dat", "");
    struct Case {
        const char* why;
        std::string folder;
        const char* pattern;
        int code;
        std::string message;
    } cases[] = {
        {"empty folder", empty, "*", kErrNotFound, "No file can be found, path = " + empty + "/*"},
        {"nothing matches", full, "*.txt", kErrGeneral, "No file can be found, path = " + full + "/*.txt: errno: "},
        {"missing folder", folder.File("missing"), "*", kErrGeneral,
         "No file can be found, path = " + (folder.File("missing")) + "/*: errno: 2 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ExpectRaised([&] { find_first(c.folder.c_str(), c.pattern); }, c.code, c.message);
    }
}

TEST(MakeDir, CreatesEveryLevel)
{
    CTestFolder folder;
    make_dir((folder.File("x/y")).c_str());
    EXPECT_TRUE(dir_exists((folder.File("x/y")).c_str()));
    // Backslashes count as separators, and repeated or trailing ones add no level, so this makes p
    // and then q.
    make_dir((folder.Path() + "\\p\\\\q\\").c_str());  // both separators, empty parts dropped
    EXPECT_TRUE(dir_exists((folder.File("p/q")).c_str()));
    make_dir((folder.File("x/y")).c_str());  // existing levels are fine

    folder.Write("file", "");
    std::string blocked = folder.File("file/y");
    ExpectRaised([&] { make_dir(blocked.c_str()); }, kErrGeneral, "Can't create directory, DirName = " + blocked);
    ExpectRaised([] { make_dir(nullptr); }, kErrBadPointer, "Bad pointer");
}

TEST(DeleteDir, RemovesTreesFilesAndLinksOnly)
{
    CTestFolder folder;
    std::string outside = folder.MakeFolder("outside");
    folder.Write("outside/keep.txt", "keep");
    std::string tree = folder.MakeFolder("tree");
    folder.MakeFolder("tree/sub");
    folder.MakeFolder("tree/sub/empty");
    folder.Write("tree/a.txt", "a");
    folder.Write("tree/sub/b.txt", "b");
    // The link inside the tree points to a folder outside it; removal must delete the link itself
    // and leave what it points to.
    ASSERT_EQ(symlink(outside.c_str(), (tree + "/link").c_str()), 0);

    delete_dir(tree.c_str());
    EXPECT_FALSE(dir_exists(tree.c_str()));
    EXPECT_TRUE(file_exists((outside + "/keep.txt").c_str()));  // the link was not followed

    std::string file = folder.Write("single.txt", "x");
    delete_dir(file.c_str());
    EXPECT_FALSE(file_exists(file.c_str()));

    std::string link = folder.File("top-link");
    ASSERT_EQ(symlink(outside.c_str(), link.c_str()), 0);
    delete_dir(link.c_str());
    EXPECT_TRUE(file_exists((outside + "/keep.txt").c_str()));

    // A missing path, an empty string and a null pointer are all accepted without raising.
    delete_dir((folder.File("missing")).c_str());
    delete_dir("");
    delete_dir(nullptr);
}

TEST(DeleteDir, AFolderThatStaysIsNoErrorOfTheCaller)
{
    // procfs refuses every unlink and rmdir: the folder and its files stay.
    const char* stays = "/proc/self/fdinfo";
    // After SoilRecord, the record must hold no "War: Remove" text, so a folder that cannot be
    // removed leaves no such warning behind.
    SoilRecord();
    delete_dir(stays);
    EXPECT_TRUE(dir_exists(stays));
    std::string message = GetTarskException()->GetExceptionMsg();
    EXPECT_EQ(message.find("War: Remove"), std::string::npos) << message;
}

TEST(FolderSize, SumsEveryFileBelow)
{
    CTestFolder folder;
    folder.Write("three", "123");
    folder.Write("five", "12345");
    folder.MakeFolder("sub");
    folder.MakeFolder("sub/empty");
    folder.Write("sub/seven", "1234567");
    // 3 + 5 + 7 = 15: files in subfolders count, and an empty folder adds nothing.
    EXPECT_EQ(get_folder_size(folder.Path()), 15);

    // Each failure returns 0 and sets the record: kErrBadPointer for an empty path, kErrNotFound
    // for a missing one.
    EXPECT_EQ(get_folder_size(""), 0);
    ExpectRecord(kErrBadPointer, "empty path");
    EXPECT_EQ(get_folder_size(folder.File("missing")), 0);
    ExpectRecord(kErrNotFound, "No file can be found");
}

}  // namespace
}  // namespace TarskBased
