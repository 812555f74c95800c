/*
 * Checks the file helpers that the settings store uses. ReplaceFile puts new contents at a path
 * without leaving a temporary file behind. It keeps the old file's mode and replaces a symbolic
 * link instead of writing through it. OpenForReading accepts regular files only and must not block
 * on a named pipe. ReadWholeFile enforces a size bound, HoldsSettings accepts only non-empty
 * regular files, and KeepAside moves a file to the first free ".corrupt" name.
 */
#include "SettingsFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "SettingTestFiles.h"

namespace {

// Returns only the permission bits, including setuid, setgid and sticky, and masks out the file
// type. When stat fails the zeroed struct gives 0.
mode_t ModeOf(const std::string& path)
{
    struct stat info {};
    stat(path.c_str(), &info);
    return info.st_mode & 07777;
}

TEST(SettingsFile, WritesANewFileWithNoTemporaryLeft)
{
    CTestFolder folder;
    std::string path = folder.File("new.ini");
    ASSERT_TRUE(SettingCore::ReplaceFile(path, "contents\n"));
    EXPECT_EQ(ReadBytes(path), "contents\n");
    // A new file is expected to get mode 0644.
    EXPECT_EQ(ModeOf(path), 0644u);
    // The only entry in the folder is the file itself, so no temporary file was left there.
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"new.ini"});
}

TEST(SettingsFile, ReplacesAFileKeepingItsMode)
{
    CTestFolder folder;
    std::string path = folder.File("old.ini");
    // The old text is longer than the new one, so a replacement that kept the old tail would show
    // up in the read below.
    WriteBytes(path, "a much longer old text than the new one\n");
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    ASSERT_TRUE(SettingCore::ReplaceFile(path, "new\n"));
    EXPECT_EQ(ReadBytes(path), "new\n");
    EXPECT_EQ(ModeOf(path), 0600u);
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"old.ini"});
}

TEST(SettingsFile, ReplacesALinkRatherThanWritingThroughIt)
{
    CTestFolder folder;
    std::string target = folder.File("target");
    std::string link = folder.File("link.ini");
    WriteBytes(target, "kept\n");
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    ASSERT_TRUE(SettingCore::ReplaceFile(link, "new\n"));
    // The target keeps its text while the link's path reads the new text, so the link itself was
    // replaced.
    EXPECT_EQ(ReadBytes(target), "kept\n");
    EXPECT_EQ(ReadBytes(link), "new\n");
}

TEST(SettingsFile, ReportsFailureAndLeavesNothingBehind)
{
    CTestFolder folder;
    // These are a path whose parent folder does not exist, an empty path, and the folder's own
    // path.
    EXPECT_FALSE(SettingCore::ReplaceFile(folder.File("missing/settings.ini"), "x"));
    EXPECT_FALSE(SettingCore::ReplaceFile("", "x"));
    EXPECT_FALSE(SettingCore::ReplaceFile(folder.File(""), "x"));

    std::string occupied = folder.File("folder.ini");
    ASSERT_EQ(mkdir(occupied.c_str(), 0755), 0);
    WriteBytes(occupied + "/inside", "kept\n");
    // The path names a directory. ReplaceFile must fail without touching the directory's contents
    // and without leaving a temporary file beside it.
    EXPECT_FALSE(SettingCore::ReplaceFile(occupied, "x"));
    EXPECT_EQ(ReadBytes(occupied + "/inside"), "kept\n");
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"folder.ini"});
    unlink((occupied + "/inside").c_str());
}

TEST(SettingsFile, OpensRegularFilesOnly)
{
    CTestFolder folder;
    WriteBytes(folder.File("file"), "x");
    EXPECT_TRUE(SettingCore::OpenForReading(folder.File("file")));
    EXPECT_FALSE(SettingCore::OpenForReading(folder.File("missing")));
    EXPECT_FALSE(SettingCore::OpenForReading(folder.File("")));
    // /dev/null is a character device, not a regular file.
    EXPECT_FALSE(SettingCore::OpenForReading("/dev/null"));

    // A named pipe without a writer must not block the open.
    std::string pipe = folder.File("pipe.ini");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    // This runs in a child process. If the open blocks, alarm(5) kills the child with SIGALRM, so
    // ExitedWithCode(0) fails instead of the test hanging. The child exits 0 only when
    // OpenForReading refused the pipe.
    EXPECT_EXIT(
        {
            alarm(5);
            std::_Exit(SettingCore::OpenForReading(pipe) ? 1 : 0);
        },
        testing::ExitedWithCode(0), "");
}

TEST(SettingsFile, ReadsWholeFilesUpToTheirBound)
{
    CTestFolder folder;
    std::string path = folder.Write("settings.xml", std::string(100 * 1024, 'x'));
    EXPECT_EQ(SettingCore::ReadWholeFile(path, 100 * 1024), std::string(100 * 1024, 'x'));
    // A bound equal to the file size is accepted, and one byte less is refused; an empty file with
    // a bound of 0 reads as "".
    EXPECT_FALSE(SettingCore::ReadWholeFile(path, 100 * 1024 - 1).has_value());
    EXPECT_EQ(SettingCore::ReadWholeFile(folder.Write("empty.xml", ""), 0), std::string());
    EXPECT_FALSE(SettingCore::ReadWholeFile(folder.File("missing.xml"), 10).has_value());
    EXPECT_FALSE(SettingCore::ReadWholeFile(folder.MakeFolder("folder.xml"), 10).has_value());
}

TEST(SettingsFile, TellsWhatHoldsSettings)
{
    CTestFolder folder;
    EXPECT_TRUE(SettingCore::HoldsSettings(folder.Write("full.ini", "x")));
    EXPECT_FALSE(SettingCore::HoldsSettings(folder.Write("empty.ini", "")));
    EXPECT_FALSE(SettingCore::HoldsSettings(folder.File("missing.ini")));
    EXPECT_FALSE(SettingCore::HoldsSettings(folder.MakeFolder("folder.ini")));
}

TEST(SettingsFile, KeepsFilesAsideWithoutReplacingEarlierOnes)
{
    CTestFolder folder;
    std::string path = folder.File("settings.xml");
    WriteBytes(path, "first");
    EXPECT_EQ(SettingCore::KeepAside(path), path + ".corrupt");
    WriteBytes(path, "second");
    EXPECT_EQ(SettingCore::KeepAside(path), path + ".corrupt.2");
    EXPECT_EQ(ReadBytes(path + ".corrupt"), "first");
    EXPECT_EQ(ReadBytes(path + ".corrupt.2"), "second");
    EXPECT_FALSE(FileExists(path));
    // The file is gone after two moves, so an empty string means there was nothing to keep.
    EXPECT_EQ(SettingCore::KeepAside(path), "");

    // With ".corrupt.3" to ".corrupt.9" taken as well, every name up to 9 is used, so KeepAside
    // returns "" and leaves "third" in place.
    for (int n = 3; n <= 9; ++n) WriteBytes(path + ".corrupt." + std::to_string(n), "taken");
    WriteBytes(path, "third");
    EXPECT_EQ(SettingCore::KeepAside(path), "");
    EXPECT_EQ(ReadBytes(path), "third");
}

}  // namespace
