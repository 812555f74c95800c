/*
 * Tests CTmpFile, which creates its file when constructed. With a folder and an extension, the
 * name is "tmpf" plus six unique characters plus the extension, in that folder or, if the folder
 * is empty, in TMPDIR. With an extension and a name, the file is the name in TMPDIR with only the
 * last extension. Files get mode 0600 and are removed with the object only after SetOwned(true).
 * Existing names, names containing a path, empty names and missing folders raise kErrGeneral.
 */
#include "TarskBased/TmpFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "SavedVariable.h"
#include "TarskBased/TarskErrors.h"
#include "TarskBased/TarskFile.h"
#include "TarskRecord.h"
#include "TestFolder.h"

namespace TarskBased {
namespace {

mode_t PermissionsOf(const std::string& path)
{
    struct stat status = {};
    // A failed stat leaves the zeroed struct, so a missing file reads as mode 0.
    stat(path.c_str(), &status);
    return status.st_mode & 0777;
}

TEST(CTmpFile, CreatesAPrivateUniqueFileInTheFolder)
{
    CTestFolder folder;
    CTmpFile first(folder.Path(), std::string(".dat"));
    CTmpFile second(folder.Path(), std::string(".dat"));
    const std::string& path = first.GetFilePathName();
    EXPECT_EQ(path.rfind(folder.File("tmpf"), 0), 0u) << path;
    // The length is the "tmpf" prefix, six unique characters and the four-character ".dat".
    EXPECT_EQ(path.size(), (folder.File("tmpf")).size() + 6 + 4);
    EXPECT_EQ(path.substr(path.size() - 4), ".dat");
    EXPECT_TRUE(file_exists(path.c_str()));
    EXPECT_EQ(PermissionsOf(path), 0600u);
    EXPECT_NE(path, second.GetFilePathName());
}

TEST(CTmpFile, OwnedFileGoesWithTheObject)
{
    CTestFolder folder;
    std::string owned, kept;
    {
        CTmpFile ownedFile(folder.Path(), std::string(""));
        // Without SetOwned the file outlives the object, as keptFile shows.
        ownedFile.SetOwned(true);
        owned = ownedFile.GetFilePathName();
        CTmpFile keptFile(folder.Path(), std::string(""));
        kept = keptFile.GetFilePathName();
    }
    EXPECT_FALSE(file_exists(owned.c_str()));
    EXPECT_TRUE(file_exists(kept.c_str()));
}

TEST(CTmpFile, SystemFolderAndNamedFiles)
{
    CTestFolder folder;
    SavedVariable saved("TMPDIR");
    // Every file below that has no folder of its own must land in this folder through TMPDIR.
    setenv("TMPDIR", folder.Path().c_str(), 1);
    {
        CTmpFile unnamed(std::string(""), std::string(".log"));
        EXPECT_EQ(unnamed.GetFilePathName().rfind(folder.File("tmpf"), 0), 0u);
        // The extension-and-name form with a null name falls back to a generated "tmpf" name.
        CTmpFile noName(".log", nullptr);
        EXPECT_EQ(noName.GetFilePathName().rfind(folder.File("tmpf"), 0), 0u);
    }
    CTmpFile named(".tar.gz", "report");
    // Only the last extension of ".tar.gz" is kept, so the file is report.gz.
    EXPECT_EQ(named.GetFilePathName(), folder.File("report.gz"));
    EXPECT_EQ(PermissionsOf(named.GetFilePathName()), 0600u);

    struct Case {
        const char* why;
        const char* name;
    } refused[] = {
        {"exists already", "report"},
        {"a path, not a name", "../escape"},
        {"dot dot", ".."},
        {"empty", ""},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.why);
        // "report" is refused because report.gz was just created above. The other names contain a
        // path, are "..", or are empty.
        ExpectRaised([&] { CTmpFile again(".gz", c.name); }, kErrGeneral, "Unexpected error");
    }
    // A folder that does not exist also fails on construction.
    ExpectRaised([&] { CTmpFile missing(folder.File("missing"), std::string("")); }, kErrGeneral, "Unexpected error");
}

}  // namespace
}  // namespace TarskBased
