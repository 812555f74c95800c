// The trust check of files the program loads, runs or reads its keys from:
// which check refuses each kind of file, and that what is used afterwards is
// the file that was checked, whatever its path names by then.
#include "CTrustedFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>

#include "ScopedUserRights.h"
#include "TestFolder.h"

namespace {

using namespace xlo;

std::string ReadWhole(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(CTrustedFileTest, EachKindOfFileMeetsTheCheckThatRefusesIt)
{
    struct Case {
        const char* why;
        eTrustedUse use;
        // Prepares folder/app/file (folder/app exists, mode 0755) and answers
        // the path to check.
        std::function<std::string(const CTestFolder& folder)> make;
        eTrust verdict;
        bool needsRoot;
    };
    const auto file = [](mode_t mode) {
        return [mode](const CTestFolder& folder) {
            const std::string path = folder.Write("app/file", "bytes");
            chmod(path.c_str(), mode);
            return path;
        };
    };
    const auto inFolder = [](mode_t mode) {
        return [mode](const CTestFolder& folder) {
            chmod(folder.File("app").c_str(), mode);
            return folder.Write("app/file", "bytes");
        };
    };
    const Case cases[] = {
        {"a library or settings file without execute bits", eTrustedUse::Read, file(0644), eTrust::Trusted, false},
        {"a program", eTrustedUse::Execute, file(0755), eTrust::Trusted, false},
        {"a program without the owner's execute bit", eTrustedUse::Execute, file(0644), eTrust::NotExecutable,
         false},
        {"writable by the group", eTrustedUse::Read, file(0664), eTrust::WritableByOthers, false},
        {"writable by others", eTrustedUse::Read, file(0646), eTrust::WritableByOthers, false},
        {"in a folder others may write", eTrustedUse::Read, inFolder(0777), eTrust::FolderWritableByOthers, false},
        {"in a sticky folder others may write", eTrustedUse::Read, inFolder(01777), eTrust::FolderWritableByOthers,
         false},
        {"in a folder the group may write", eTrustedUse::Read, inFolder(0775), eTrust::FolderWritableByOthers, false},
        {"a relative path", eTrustedUse::Read, [](const CTestFolder&) { return std::string("app/file"); },
         eTrust::NotAbsolute, false},
        {"a path that climbs", eTrustedUse::Read,
         [](const CTestFolder& folder) { return folder.Write("app/file", "") + "/../file"; }, eTrust::NotAbsolute,
         false},
        {"no such file", eTrustedUse::Read, [](const CTestFolder& folder) { return folder.File("app/missing"); },
         eTrust::Missing, false},
        {"a folder", eTrustedUse::Read, [](const CTestFolder& folder) { return folder.File("app"); },
         eTrust::NotRegular, false},
        {"a link to a trusted file", eTrustedUse::Read,
         [](const CTestFolder& folder) {
             EXPECT_EQ(symlink(folder.Write("app/real", "bytes").c_str(), folder.File("app/file").c_str()), 0);
             return folder.File("app/file");
         },
         eTrust::NotRegular, false},
        {"a pipe", eTrustedUse::Read,
         [](const CTestFolder& folder) {
             EXPECT_EQ(mkfifo(folder.File("app/file").c_str(), 0600), 0);
             return folder.File("app/file");
         },
         eTrust::NotRegular, false},
        {"a link among the folders", eTrustedUse::Read,
         [](const CTestFolder& folder) {
             folder.Write("app/file", "bytes");
             EXPECT_EQ(symlink(folder.File("app").c_str(), folder.File("linked").c_str()), 0);
             return folder.File("linked/file");
         },
         eTrust::Missing, false},
        {"owned by another user", eTrustedUse::Read,
         [](const CTestFolder& folder) {
             const std::string path = folder.Write("app/file", "bytes");
             EXPECT_EQ(chown(path.c_str(), CScopedUserRights::NobodyId(), 0), 0);
             return path;
         },
         eTrust::BadOwner, true},
        {"in a folder of another user", eTrustedUse::Read,
         [](const CTestFolder& folder) {
             EXPECT_EQ(chown(folder.File("app").c_str(), CScopedUserRights::NobodyId(), 0), 0);
             return folder.Write("app/file", "bytes");
         },
         eTrust::FolderBadOwner, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        if (c.needsRoot && geteuid() != 0) continue;  // only root hands files over
        // Below the test program's folder: the temporary folder is one that
        // everyone may write to.
        CTestFolder folder(TestProgramFolder());
        chmod(folder.MakeFolder("app").c_str(), 0755);
        const CTrustedFile checked = CTrustedFile::Open(c.make(folder), c.use);
        EXPECT_EQ(checked.Verdict(), c.verdict);
        EXPECT_EQ(checked.IsTrusted(), checked.Descriptor() >= 0);
        EXPECT_EQ(checked.IsTrusted(), !checked.DescriptorPath().empty());
    }
}

TEST(CTrustedFileTest, WhatIsUsedIsTheFileThatWasChecked)
{
    CTestFolder folder(TestProgramFolder());
    const std::string path = folder.Write("settings.ini", "checked");
    const CTrustedFile checked = CTrustedFile::Open(path, eTrustedUse::Read);
    ASSERT_TRUE(checked.IsTrusted());
    // Another file takes the name after the check.
    ASSERT_EQ(std::rename(folder.Write("other.ini", "swapped in").c_str(), path.c_str()), 0);
    EXPECT_EQ(ReadWhole(checked.DescriptorPath()), "checked");
    EXPECT_EQ(ReadWhole(path), "swapped in");
}

}  // namespace
