/*
 * Checks CLoadFailure. Note records whether the settings file at a path loaded, and prints a
 * message on standard error when a non-empty file did not load. Before a save, ClearWay moves such
 * a file aside to "<path>.corrupt", or to a numbered name, and does this only once. It returns
 * false when no free name is left. Standard error is captured around each call to check the
 * messages.
 */
#include "LoadFailure.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "SettingTestFiles.h"

namespace {

using testing::HasSubstr;

TEST(LoadFailure, AFileThatDidNotLoadIsMovedAsideBeforeTheSave)
{
    CTestFolder folder;
    std::string path = folder.Write("settings.xml", "<doc><A k=\"1\"/>");
    SettingCore::CLoadFailure failure;
    testing::internal::CaptureStderr();
    // Noting the failure only prints the message; the unread file stays where it is until
    // ClearWay.
    failure.Note(path, false);
    EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr(path + "\" could not be read"));
    EXPECT_EQ(ReadBytes(path), "<doc><A k=\"1\"/>");

    testing::internal::CaptureStderr();
    // The first ClearWay after a failed load renames the file, so the save that follows cannot
    // overwrite bytes that were never read.
    ASSERT_TRUE(failure.ClearWay(path));
    EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr("kept as \"" + path + ".corrupt\""));
    EXPECT_EQ(ReadBytes(path + ".corrupt"), "<doc><A k=\"1\"/>");
    EXPECT_FALSE(FileExists(path));

    // Only once: the next save replaces what this store wrote.
    WriteBytes(path, "written by the store");
    // This second call leaves the file in place, because the file at the path now holds what the
    // store wrote.
    EXPECT_TRUE(failure.ClearWay(path));
    EXPECT_EQ(ReadBytes(path), "written by the store");
}

TEST(LoadFailure, NothingIsMovedWhenThereIsNothingToLose)
{
    // A loaded file, a missing file and an empty file all give true from ClearWay, print nothing
    // and create no ".corrupt" file.
    struct Case {
        const char* why;
        const char* bytes;  // null: no file
        bool loaded;
    } const kCases[] = {
        {"loaded", "<doc/>", true},
        {"missing", nullptr, false},
        {"empty", "", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        CTestFolder folder;
        std::string path = folder.File("settings.xml");
        if (c.bytes != nullptr) WriteBytes(path, c.bytes);
        SettingCore::CLoadFailure failure;
        testing::internal::CaptureStderr();
        failure.Note(path, c.loaded);
        EXPECT_TRUE(failure.ClearWay(path));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_FALSE(FileExists(path + ".corrupt"));
    }
}

TEST(LoadFailure, NoSaveWhenTheFileCannotBeMovedAside)
{
    CTestFolder folder;
    std::string path = folder.Write("settings.ini", "unreadable");
    WriteBytes(path + ".corrupt", "taken");
    // ".corrupt" and ".corrupt.2" through ".corrupt.9" all exist, so no place is left to move the
    // file to.
    for (int n = 2; n <= 9; ++n) WriteBytes(path + ".corrupt." + std::to_string(n), "taken");
    SettingCore::CLoadFailure failure;
    testing::internal::CaptureStderr();
    failure.Note(path, false);
    // The refusal is repeated on the second call, and the unread file keeps its bytes.
    EXPECT_FALSE(failure.ClearWay(path));
    EXPECT_FALSE(failure.ClearWay(path));
    EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr("could not be moved aside"));
    EXPECT_EQ(ReadBytes(path), "unreadable");
}

TEST(LoadFailure, AFileThatWentMeanwhileNeedsNoPlaceAside)
{
    CTestFolder folder;
    std::string path = folder.Write("settings.ini", "unreadable");
    SettingCore::CLoadFailure failure;
    testing::internal::CaptureStderr();
    failure.Note(path, false);
    // Ends the capture started before Note and throws its text away.
    testing::internal::GetCapturedStderr();
    // The file is deleted after the failure was noted, so ClearWay has nothing left to move and
    // still allows the save.
    ASSERT_EQ(unlink(path.c_str()), 0);
    EXPECT_TRUE(failure.ClearWay(path));
}

}  // namespace
