// How a destination path is opened and made: the nearest existing folder
// first, links followed there (the path is the user's choice), then, only
// when asked, the missing folders below it, entering nothing but them.
#include "ProductAdapter/CDRRecoveryDestination.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "NobodyHome.h"
#include "TestFolder.h"

namespace {

using NORV::CDRRecoveryDestination;
using NORV::eDestinationProblem;

bool IsFolder(const std::string& path)
{
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool SameFolder(const std::string& a, const std::string& b)
{
    struct stat first {};
    struct stat second {};
    return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

TEST(RecoveryDestinationPath, MissingFoldersAreMadeBelowTheNearestExistingOneWhenAsked)
{
    CTestFolder root;
    const std::string dated = root.File("new/deeper/2024-01-02 03.04.05/");
    CDRRecoveryDestination destination(dated);
    ASSERT_TRUE(destination.Reached());
    EXPECT_FALSE(destination.Valid());
    EXPECT_TRUE(SameFolder(destination.NearestPath(), root.Path()));
    EXPECT_FALSE(IsFolder(root.File("new"))) << "nothing is made before it is asked for";
    ASSERT_TRUE(destination.MakeMissing());
    EXPECT_TRUE(destination.Valid());
    EXPECT_TRUE(IsFolder(root.File("new/deeper/2024-01-02 03.04.05")));
    struct stat st {};
    ASSERT_EQ(stat(root.File("new").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0022, 0u) << "made 0755 at most";
    // The same second again: the folder is shared.
    EXPECT_TRUE(CDRRecoveryDestination(dated).Valid());
    // Above the first missing folder the user's own links are followed.
    ASSERT_EQ(symlink(root.File("new").c_str(), root.File("link").c_str()), 0);
    EXPECT_TRUE(CDRRecoveryDestination(root.File("link/other/")).MakeMissing());
    EXPECT_TRUE(IsFolder(root.File("new/other")));
}

TEST(RecoveryDestinationPath, FoldersItMadeGoWhenNothingWasWrittenInThem)
{
    struct tagCase {
        const char* why;
        bool writeFile;
        bool datedStays;
    };
    const tagCase kCases[] = {
        {"a recovery that wrote nothing leaves no dated folder", false, false},
        {"one that wrote a file keeps it", true, true},
    };
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.why);
        CTestFolder root;
        CDRRecoveryDestination destination(root.File("new/2024-01-02 03.04.05/"));
        ASSERT_TRUE(destination.MakeMissing());
        if (c.writeFile) {
            std::string part;
            const NORV::CDRUniqueFd folder = destination.OpenFolder(std::string());
            ASSERT_TRUE(destination.CreatePart(folder.Get(), part).Valid());
        }
        destination.RemoveEmptyFolders();
        EXPECT_EQ(IsFolder(root.File("new/2024-01-02 03.04.05")), c.datedStays);
        EXPECT_EQ(IsFolder(root.File("new")), c.datedStays);
        EXPECT_TRUE(IsFolder(root.Path())) << "the folder that was there stays";
    }
}

TEST(RecoveryDestinationPath, ALinkPlantedWhereAFolderIsToBeMadeIsNotEntered)
{
    CTestFolder root;
    CTestFolder outside;
    CDRRecoveryDestination destination(root.File("new/2024-01-02 03.04.05/"));
    ASSERT_TRUE(destination.Reached());
    ASSERT_EQ(symlink(outside.Path().c_str(), root.File("new").c_str()), 0);
    EXPECT_FALSE(destination.MakeMissing());
    EXPECT_TRUE(outside.Entries().empty());
}

// The dated folder is the recovery's own: whatever another user put at its
// name and the next ones (a folder anyone may write, a link) is passed over,
// the files land in a folder the recovery made, and the planted ones stay
// empty; the path text names the folder made.
TEST(RecoveryDestinationPath, ItsOwnFolderIsAlwaysMadeNewPastAPlantedFolderAndLink)
{
    constexpr char kDated[] = "2024-01-02 03.04.05";
    CTestFolder root;
    CTestFolder elsewhere;
    const std::string planted = root.File(kDated);
    ASSERT_EQ(mkdir(planted.c_str(), 0777), 0);
    ASSERT_EQ(chmod(planted.c_str(), 0777), 0);
    ASSERT_EQ(symlink(elsewhere.Path().c_str(), root.File(std::string(kDated) + "(1)").c_str()), 0);
    CDRRecoveryDestination destination(planted + "/", NORV::eLastFolder::kOwn);
    EXPECT_EQ(destination.Problem(), eDestinationProblem::kNone);
    EXPECT_TRUE(SameFolder(destination.NearestPath(), root.Path())) << "the planted folder is not opened";
    ASSERT_TRUE(destination.MakeMissing());
    const std::string made = root.File(std::string(kDated) + "(2)");
    EXPECT_EQ(destination.Root(), made + "/");
    std::string part;
    std::string named;
    const NORV::CDRUniqueFd folder = destination.OpenFolder(std::string());
    ASSERT_TRUE(destination.CreatePart(folder.Get(), part).Valid());
    ASSERT_TRUE(destination.NamePart(folder.Get(), "", part, "a.bin", named));
    EXPECT_EQ(access((made + "/a.bin").c_str(), F_OK), 0);
    EXPECT_TRUE(elsewhere.Entries().empty()) << "the planted link was followed";
    // A folder the user chose is written into as it is.
    CDRRecoveryDestination chosen(planted + "/");
    ASSERT_TRUE(chosen.MakeMissing());
    EXPECT_EQ(chosen.Root(), planted + "/");
    EXPECT_EQ(rmdir(planted.c_str()), 0) << "the planted folder got files";
}

TEST(RecoveryDestinationPath, RefusedFolders)
{
    CTestFolder root;
    const std::string file = root.Write("plain", "x");
    struct Row {
        const char* why;
        std::string folder;
        eDestinationProblem problem;
    };
    const Row rows[] = {
        {"relative", "relative/folder/", eDestinationProblem::kNotFullPath},
        {"empty", "", eDestinationProblem::kMissing},
        {"a file", file + "/", eDestinationProblem::kNotFolder},
        {"below a file", file + "/below/", eDestinationProblem::kNotFolder},
        {"a parent step", root.File("a/../b/"), eDestinationProblem::kNotFullPath},
        {"a current-folder step", root.File("a/./b/"), eDestinationProblem::kNotFullPath},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        CDRRecoveryDestination destination(row.folder);
        EXPECT_FALSE(destination.Reached());
        EXPECT_EQ(destination.Problem(), row.problem);
        EXPECT_EQ(destination.NearestPath(), "");
        EXPECT_FALSE(destination.MakeMissing());
    }
    EXPECT_FALSE(IsFolder(root.File("a"))) << "nothing is made before the bad step";
}

// The kernel's own file systems take no folder and no file, even from root,
// whose permission checks there pass.
TEST(RecoveryDestinationPath, KernelFileSystemsAreNoDestination)
{
    struct Row {
        const char* why;
        std::string folder;
        eDestinationProblem problem;
    };
    const Row rows[] = {
        {"a missing folder below the process list", "/proc/nosuchdir/x/", eDestinationProblem::kCannotMake},
        {"a folder of the device tree", "/sys/kernel/", eDestinationProblem::kNotWritable},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        CDRRecoveryDestination destination(row.folder);
        ASSERT_TRUE(destination.Reached()) << "the nearest folder opens";
        EXPECT_EQ(destination.Problem(), row.problem);
    }
}

// Run as root for a user, a folder is judged with the user's rights: root
// could write into it, the user cannot.
TEST(RecoveryDestinationPath, AFolderTheUserCannotWriteIsNamedSo)
{
    if (geteuid() != 0) GTEST_SKIP() << "only a process run as root acts for another user";
    CNobodyHome nobody;
    ASSERT_TRUE(nobody.Made());
    struct Row {
        const char* why;
        std::string folder;
        eDestinationProblem problem;
    };
    const Row rows[] = {
        {"the user's own folder", nobody.Home() + "/new/", eDestinationProblem::kNone},
        {"a folder the user may enter but not write", nobody.RootShared() + "/", eDestinationProblem::kNotWritable},
        {"a missing folder in one the user may not write", nobody.RootShared() + "/new/",
         eDestinationProblem::kCannotMake},
        {"a folder the user may not enter", nobody.RootOnly() + "/new/", eDestinationProblem::kNotWritable},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        EXPECT_EQ(CDRRecoveryDestination(row.folder).Problem(), row.problem);
    }
}

// A missing folder that cannot be made where it would go is told apart from
// an existing folder that cannot be written.
TEST(RecoveryDestinationPath, AMissingFolderThatCannotBeMadeIsNamedSo)
{
    if (geteuid() == 0) GTEST_SKIP() << "root writes any folder; the case above judges as a user";
    CTestFolder root;
    const std::string readOnly = root.File("read-only");
    ASSERT_EQ(mkdir(readOnly.c_str(), 0555), 0);
    struct Row {
        const char* why;
        std::string folder;
        eDestinationProblem problem;
    };
    const Row rows[] = {
        {"the read-only folder itself", readOnly + "/", eDestinationProblem::kNotWritable},
        {"a missing folder in it", readOnly + "/new/", eDestinationProblem::kCannotMake},
        {"missing folders deeper in it", readOnly + "/new/deeper/", eDestinationProblem::kCannotMake},
        {"a missing folder in a writable one", root.File("new/"), eDestinationProblem::kNone},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        EXPECT_EQ(CDRRecoveryDestination(row.folder).Problem(), row.problem);
    }
}

}  // namespace
