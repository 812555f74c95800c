/*
 * Checks how recovered files and folders get their names on disk. SafeComponent and FitComponent
 * turn a record's name into one path component, with SplitName and trimRightW as helpers, and
 * CDRRecoveryDestination places copies and folders in a CTestFolder. Each copy is begun under a
 * part name and named afterwards with the next free "(n)" counter. The tests read the folder back
 * to show that files, links and parts already there are left as they were.
 */
#include "ProductAdapter/DRRecoveryNames.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "DiskImageTools.h"
#include "ProductAdapter/CDRRecoveryDestination.h"
#include "RecoveryRun.h"
#include "TestFolder.h"

using namespace NORV;

namespace {

struct tagNameCase {
    const char* why;
    std::string name;
    std::string expected;
};

// Walks the lead bytes: below 0x80 is one byte, 110xxxxx starts two, 1110xxxx three and 11110xxx
// four; every following byte must be 10xxxxxx, and a sequence running past the end fails.
bool IsValidUtf8(const std::string& text)
{
    for (size_t i = 0; i < text.size();) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        const size_t length = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        if (length == 0 || i + length > text.size()) return false;
        for (size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        i += length;
    }
    return true;
}

// A copy as the recovery makes one: begun under a part name, given `bytes`,
// then named; the name taken, or empty when it could not be.
std::string Copy(CDRRecoveryDestination& destination, int folderFd, const std::string& name, const std::string& bytes)
{
    std::string part;
    // part receives the name the part was created under; NamePart is given it with the wanted name
    // and fills named with the name taken.
    const CDRUniqueFd fd = destination.CreatePart(folderFd, part);
    if (!fd.Valid() || write(fd.Get(), bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        return std::string();
    std::string named;
    return destination.NamePart(folderFd, "", part, name, named) ? named : std::string();
}

}  // namespace

TEST(RecoveryNames, EveryNameBecomesOneSafeComponent)
{
    // Reserved characters become "~", angle brackets "()", and slashes, control characters and
    // bytes that are not UTF-8 "_"; "." and ".." get a leading "_", as does a name of the form
    // ".<number>.tolvarec-part".
    const tagNameCase kCases[] = {
        {"reserved characters", "a:b?.txt", "a~b~.txt"},
        {"angle brackets", "x<1>.doc", "x(1).doc"},
        {"pipe, star and quote", "a|b*\"c", "a~b~~c"},
        {"a slash never names a folder", "a/b.txt", "a_b.txt"},
        {"nor does a backslash", "a\\b.txt", "a_b.txt"},
        {"a climb out of the folder", "../../etc/passwd", ".._.._etc_passwd"},
        {"parent folder", "..", "_.."},
        {"this folder", ".", "_."},
        {"empty name", "", "_"},
        {"control characters", std::string("ctl\x01\x1f\x7f.txt"), "ctl___.txt"},
        {"a zero ends the name", std::string("cut\0tail", 8), "cut"},
        {"plain names stay", "Holiday 2024.jpg", "Holiday 2024.jpg"},
        {"bytes that are not UTF-8", "caf\xE9.txt", "caf_.txt"},
        {"wide characters stay", "\xE7\x85\xA7\xE7\x89\x87.png", "\xE7\x85\xA7\xE7\x89\x87.png"},
        {"a name of a part's form is never a part's", ".3.tolvarec-part", "_3.tolvarec-part"},
        {"hidden names stay", ".profile", ".profile"},
        {"the suffix alone is no part's", ".tolvarec-part", ".tolvarec-part"},
    };
    for (const tagNameCase& c : kCases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(SafeComponent(c.name), c.expected);
    }
}

TEST(RecoveryNames, LongNamesAreCutToOneComponentKeepingTheExtension)
{
    const std::string ascii = SafeComponent(std::string(300, 'x') + ".jpg");
    // 300 x and ".jpg" are cut to exactly kMaxComponentBytes, the stem losing bytes while the
    // extension is kept.
    EXPECT_EQ(ascii.size(), kMaxComponentBytes);
    EXPECT_EQ(ascii.substr(ascii.size() - 4), ".jpg");

    // Two-byte characters are never cut in half.
    std::string wide;
    // 200 two-byte characters make 400 bytes; any cut must fall between characters.
    for (int i = 0; i < 200; ++i) wide += "\xC3\xA9";
    const std::string cut = SafeComponent(wide + ".txt");
    EXPECT_LE(cut.size(), kMaxComponentBytes);
    EXPECT_TRUE(IsValidUtf8(cut));
    EXPECT_EQ(cut.substr(cut.size() - 4), ".txt");

    // A hostile extension alone cannot push the stem out.
    const std::string longExtension = SafeComponent("a." + std::string(300, 'e'));
    EXPECT_LE(longExtension.size(), kMaxComponentBytes);
    EXPECT_EQ(longExtension[0], 'a');

    // FitComponent takes stem, counter and extension apart: the 300-byte stem is cut so that
    // "(12).jpg" fits in full.
    const std::string counted = FitComponent(std::string(300, 's'), "(12)", "jpg");
    EXPECT_EQ(counted.size(), kMaxComponentBytes);
    EXPECT_EQ(counted.substr(counted.size() - 8), "(12).jpg");
}

TEST(RecoveryNames, TrimRightKeepsTheFirstCharacter)
{
    EXPECT_EQ(trimRightW(L"Docs  "), L"Docs");
    EXPECT_EQ(trimRightW(L"Docs\t\r\n\v\f"), L"Docs");
    // All-blank input keeps its first character, one space, while empty input stays empty.
    EXPECT_EQ(trimRightW(L"   "), L" ");
    EXPECT_EQ(trimRightW(L""), L"");
    EXPECT_EQ(trimRightW(L"a b"), L"a b");
}

TEST(RecoveryNames, SplitAtTheLastDot)
{
    std::string stem;
    std::string extension;
    SplitName("archive.tar.gz", stem, extension);
    EXPECT_EQ(stem, "archive.tar");
    EXPECT_EQ(extension, "gz");
    SplitName("notes", stem, extension);
    EXPECT_EQ(stem, "notes");
    EXPECT_EQ(extension, "");
    // A leading dot does not start an extension: ".profile" is all stem.
    SplitName(".profile", stem, extension);
    EXPECT_EQ(stem, ".profile");
    EXPECT_EQ(extension, "");
}

TEST(RecoveryDestination, CollisionsTakeTheNextFreeCounter)
{
    CTestFolder folder;
    CDRRecoveryDestination destination(folder.Path());
    ASSERT_TRUE(destination.Valid());
    const CDRUniqueFd root = destination.OpenFolder("");
    ASSERT_TRUE(root.Valid());
    // The user's photo.jpg and photo(2).jpg already exist, so the counter must skip 2.
    folder.Write("photo.jpg", "the user's own");
    folder.Write("photo(2).jpg", "also the user's");

    std::vector<std::string> made;
    for (const char* name : {"photo.jpg", "photo.jpg", "photo.jpg", "notes", "notes"})
        made.push_back(Copy(destination, root.Get(), name, "new"));
    // photo.jpg is taken, giving (1); (2) is the user's, giving (3), then (4); the first "notes"
    // is free and the second gets "(1)" with no extension.
    EXPECT_EQ(made, (std::vector<std::string>{"photo(1).jpg", "photo(3).jpg", "photo(4).jpg", "notes", "notes(1)"}));
    // Nothing existing was truncated or replaced.
    EXPECT_EQ(ReadFileBytes(folder.File("photo.jpg"), 0, 64).size(), 14u);
    EXPECT_EQ(ReadFileBytes(folder.File("photo(2).jpg"), 0, 64).size(), 15u);
}

// A copy is begun under a part name and named once it is whole: the part
// takes no name of the user's files nor of parts a killed run left, and the
// name it is given never replaces a file.
TEST(RecoveryDestination, APartIsNamedOnlyWhereNoFileIs)
{
    CTestFolder folder;
    folder.Write("photo.jpg", "the user's own");
    // A part left by a killed run: the new parts must take other names and leave it.
    folder.Write(".1.tolvarec-part", "left by a run that was killed");
    CDRRecoveryDestination destination(folder.Path());
    const CDRUniqueFd root = destination.OpenFolder("");
    ASSERT_TRUE(root.Valid());

    std::vector<std::string> named;
    for (const char* name : {"photo.jpg", "photo.jpg", ".2.tolvarec-part"})
        named.push_back(Copy(destination, root.Get(), name, "new"));
    // The third name has a part's form, so it is changed as SafeComponent changes it before it is
    // placed.
    EXPECT_EQ(named, (std::vector<std::string>{"photo(1).jpg", "photo(2).jpg", "_2.tolvarec-part"}));
    EXPECT_EQ(ReadFileBytes(folder.File("photo.jpg"), 0, 64).size(), 14u);
    // 29 bytes, the leftover part's text, unchanged.
    EXPECT_EQ(ReadFileBytes(folder.File(".1.tolvarec-part"), 0, 64).size(), 29u);
    const std::map<std::string, std::string> files = FilesBelow(folder.Path());
    // Five files: the user's photo, the leftover part and the three named copies.
    EXPECT_EQ(files.size(), 5u) << "no part is left beside the files named";
    EXPECT_EQ(files.at("photo(2).jpg"), "new");
}

TEST(RecoveryDestination, LinksInTheDestinationAreNeverFollowed)
{
    CTestFolder outside;
    CTestFolder folder;
    outside.Write("secret.txt", "keep");
    // Both a.txt and Docs are links into the other folder; a copy written through them would
    // change that folder.
    ASSERT_EQ(symlink(outside.File("secret.txt").c_str(), folder.File("a.txt").c_str()), 0);
    ASSERT_EQ(symlink(outside.Path().c_str(), folder.File("Docs").c_str()), 0);

    CDRRecoveryDestination destination(folder.Path());
    const CDRUniqueFd root = destination.OpenFolder("");
    EXPECT_EQ(Copy(destination, root.Get(), "a.txt", "new"), "a(1).txt");
    EXPECT_EQ(ReadFileBytes(outside.File("secret.txt"), 0, 64), (std::vector<uint8_t>{'k', 'e', 'e', 'p'}));

    // A folder name taken by a link gets a folder of its own beside it,
    // named as a file would be.
    EXPECT_EQ(destination.MakeSubFolder("", "Docs  "), "Docs(1)");
    EXPECT_FALSE(destination.OpenFolder("Docs").Valid());
    struct stat st {};
    // lstat shows a real folder, not the link followed.
    ASSERT_EQ(lstat(folder.File("Docs(1)").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // A climb is flattened as in file names: "../up" gives ".._up".
    EXPECT_EQ(destination.MakeSubFolder("", "../up"), ".._up");
}

// Folders take the files' one rule: a name in use, by a folder the user had,
// by one made before or by a file, gives "(n)"; no existing folder is joined.
TEST(RecoveryDestination, FoldersAreNeverJoinedAndTakeTheFilesNumbers)
{
    CTestFolder folder;
    ASSERT_EQ(mkdir(folder.File("Photos").c_str(), 0755), 0);
    folder.Write("Photos/old.jpg", "mine");
    ASSERT_EQ(mkdir(folder.File("Photos-folder").c_str(), 0755), 0);
    // A file holds the name "Photos(1)", so the first new folder skips to (2).
    folder.Write("Photos(1)", "a file");
    CDRRecoveryDestination destination(folder.Path());
    EXPECT_EQ(destination.MakeSubFolder("", "Photos"), "Photos(2)");
    EXPECT_EQ(destination.MakeSubFolder("", "Photos"), "Photos(3)") << "a second folder of the name is new too";
    EXPECT_EQ(destination.MakeSubFolder("", "Photos-folder"), "Photos-folder(1)");
    // Names are given as paths from the destination root, and the result is the new sub-folder's
    // path.
    EXPECT_EQ(destination.MakeSubFolder("Photos(2)", "Inner"), "Photos(2)/Inner");
    EXPECT_EQ(FilesBelow(folder.File("Photos")).size(), 1u) << "the user's folder is left alone";
    EXPECT_TRUE(FilesBelow(folder.File("Photos-folder")).empty());
}
