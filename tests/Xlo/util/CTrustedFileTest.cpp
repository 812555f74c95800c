// The trust check of files the program loads, runs or reads its keys from:
// which check refuses each kind of file, and that what is used afterwards is
// the file that was checked, whatever its path names by then.
#include "CTrustedFile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <utility>

#include "Core/UniqueFd.h"
#include "ScopedUserRights.h"
#include "TestFolder.h"
#include "TrustedPlace.h"

namespace {

using namespace xlo;

// Reads a file whole by path, to compare what the checked descriptor holds with what the path
// names now.
std::string ReadWhole(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A private folder of the test's own, open as the walk's start: what lies
// above it (the world-writable temporary folder, say) does not count.
struct tagPrivateStart {
    CTestFolder folder;
    // Members start in declaration order, so the folder exists before it is opened, and the
    // descriptor is closed before the folder is removed.
    BaseCore::CUniqueFd fd{open(folder.Path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)};
};

TEST(CTrustedFileTest, EachKindOfFileMeetsTheCheckThatRefusesIt)
{
    struct Case {
        const char* why;
        eTrustedUse use;
        // Prepares folder/app/file (folder/app exists, mode 0755).
        std::function<void(const CTestFolder& folder)> make;
        const char* path;  // as the walk from the folder names it
        eTrust verdict;
        bool needsRoot;
    };
    // Writes app/file and then sets its mode; Write returns the path chmod needs.
    const auto file = [](mode_t mode) {
        return [mode](const CTestFolder& folder) { chmod(folder.Write("app/file", "bytes").c_str(), mode); };
    };
    // Sets the mode of a folder named relative to the start ("." is the start itself), then writes
    // the file into it.
    const auto inFolder = [](const char* name, mode_t mode) {
        return [name, mode](const CTestFolder& folder) {
            chmod(folder.File(name).c_str(), mode);
            folder.Write("app/file", "bytes");
        };
    };
    const auto nothing = [](const CTestFolder&) {};
    // clang-format off
    const Case cases[] = {
        {"a library or settings file without execute bits", eTrustedUse::Read, file(0644), "/app/file",
         eTrust::Trusted, false},
        {"a program", eTrustedUse::Execute, file(0755), "/app/file", eTrust::Trusted, false},
        {"doubled separators", eTrustedUse::Read, file(0644), "//app//file", eTrust::Trusted, false},
        {"a program without the owner's execute bit", eTrustedUse::Execute, file(0644), "/app/file",
         eTrust::NotExecutable, false},
        {"writable by the group", eTrustedUse::Read, file(0664), "/app/file", eTrust::WritableByOthers, false},
        {"writable by others", eTrustedUse::Read, file(0646), "/app/file", eTrust::WritableByOthers, false},
        {"in a folder others may write", eTrustedUse::Read, inFolder("app", 0777), "/app/file",
         eTrust::FolderWritableByOthers, false},
        {"in a sticky folder others may write", eTrustedUse::Read, inFolder("app", 01777), "/app/file",
         eTrust::FolderWritableByOthers, false},
        {"in a folder the group may write", eTrustedUse::Read, inFolder("app", 0775), "/app/file",
         eTrust::FolderWritableByOthers, false},
        {"the start folder is checked as \"/\" is", eTrustedUse::Read, inFolder(".", 0777), "/app/file",
         eTrust::FolderWritableByOthers, false},
        {"a relative path", eTrustedUse::Read, file(0644), "app/file", eTrust::NotAbsolute, false},
        {"a path that climbs", eTrustedUse::Read, file(0644), "/app/file/../file", eTrust::NotAbsolute, false},
        {"a path that stays put", eTrustedUse::Read, file(0644), "/app/./file", eTrust::NotAbsolute, false},
        {"the start folder alone", eTrustedUse::Read, nothing, "/", eTrust::NotAbsolute, false},
        {"no such file", eTrustedUse::Read, nothing, "/app/missing", eTrust::Missing, false},
        {"below a file", eTrustedUse::Read, file(0644), "/app/file/inner", eTrust::Missing, false},
        {"a folder", eTrustedUse::Read, nothing, "/app", eTrust::NotRegular, false},
        {"a link to a trusted file", eTrustedUse::Read,
         [](const CTestFolder& folder) {
             // The final link is refused as NotRegular even though its target would pass, so the
             // check does not follow it.
             EXPECT_EQ(symlink(folder.Write("app/real", "bytes").c_str(), folder.File("app/file").c_str()), 0);
         },
         "/app/file", eTrust::NotRegular, false},
        {"a pipe", eTrustedUse::Read,
         [](const CTestFolder& folder) { EXPECT_EQ(mkfifo(folder.File("app/file").c_str(), 0600), 0); },
         "/app/file", eTrust::NotRegular, false},
        {"a link among the folders", eTrustedUse::Read,
         [](const CTestFolder& folder) {
             folder.Write("app/file", "bytes");
             // A link standing for a folder in the middle of the path gives Missing: the walk does
             // not follow it either.
             EXPECT_EQ(symlink(folder.File("app").c_str(), folder.File("linked").c_str()), 0);
         },
         "/linked/file", eTrust::Missing, false},
        {"owned by another user", eTrustedUse::Read,
         [](const CTestFolder& folder) {
             // Only root may hand a file to another user, so this row and the next are marked
             // needsRoot.
             EXPECT_EQ(chown(folder.Write("app/file", "bytes").c_str(), CScopedUserRights::NobodyId(), 0), 0);
         },
         "/app/file", eTrust::BadOwner, true},
        {"in a folder of another user", eTrustedUse::Read,
         [](const CTestFolder& folder) {
             // The folder goes to another user before the file is written, which works because
             // only root runs this row.
             EXPECT_EQ(chown(folder.File("app").c_str(), CScopedUserRights::NobodyId(), 0), 0);
             folder.Write("app/file", "bytes");
         },
         "/app/file", eTrust::FolderBadOwner, true},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        if (c.needsRoot && geteuid() != 0) continue;  // only root hands files over
        // Each row gets a fresh private start, so one row's modes, links and owners never reach
        // the next.
        const tagPrivateStart start;
        // app is set to 0755 so the umask does not decide the group-write check; inFolder rows may
        // change it afterwards.
        chmod(start.folder.MakeFolder("app").c_str(), 0755);
        c.make(start.folder);
        const CTrustedFile checked = CTrustedFile::OpenBelow(start.fd.Get(), c.path, c.use);
        EXPECT_EQ(checked.Verdict(), c.verdict);
        // For every verdict, trust goes with a valid descriptor and a non-empty descriptor path,
        // and refusal with neither.
        EXPECT_EQ(checked.IsTrusted(), checked.Descriptor() >= 0);
        EXPECT_EQ(checked.IsTrusted(), !checked.DescriptorPath().empty());
    }
}

TEST(CTrustedFileTest, WhatIsUsedIsTheFileThatWasChecked)
{
    const tagPrivateStart start;
    const std::string path = start.folder.Write("settings.ini", "checked");
    // The path begins with "/" but is walked from the start descriptor, not from the root.
    const CTrustedFile checked = CTrustedFile::OpenBelow(start.fd.Get(), "/settings.ini", eTrustedUse::Read);
    ASSERT_TRUE(checked.IsTrusted());
    // Another file takes the name after the check.
    ASSERT_EQ(std::rename(start.folder.Write("other.ini", "swapped in").c_str(), path.c_str()), 0);
    // The descriptor path still reads the checked contents, while the name now gives the
    // swapped-in file.
    EXPECT_EQ(ReadWhole(checked.DescriptorPath()), "checked");
    EXPECT_EQ(ReadWhole(path), "swapped in");
}

TEST(CTrustedFileTest, TheWalkBeginsAtItsStartAndOnlyThere)
{
    const tagPrivateStart start;
    chmod(start.folder.MakeFolder("open").c_str(), 0777);
    chmod(start.folder.MakeFolder("open/app").c_str(), 0755);
    const std::string file = start.folder.Write("open/app/file", "bytes");
    const BaseCore::CUniqueFd app(open(start.folder.File("open/app").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    // Starting at open/app leaves the world-writable open folder above the walk, so it is never
    // checked.
    EXPECT_EQ(CTrustedFile::OpenBelow(app.Get(), "/file", eTrustedUse::Read).Verdict(), eTrust::Trusted)
        << "the folder others may write lies above the start";
    // Starting one level higher brings open, mode 0777, into the walk, and the file is refused.
    EXPECT_EQ(CTrustedFile::OpenBelow(start.fd.Get(), "/open/app/file", eTrustedUse::Read).Verdict(),
              eTrust::FolderWritableByOthers);
    const BaseCore::CUniqueFd notAFolder(open(file.c_str(), O_PATH | O_CLOEXEC));
    // A start that is no folder, or -1, gives Missing rather than a walk from anywhere else.
    EXPECT_EQ(CTrustedFile::OpenBelow(notAFolder.Get(), "/file", eTrustedUse::Read).Verdict(), eTrust::Missing);
    EXPECT_EQ(CTrustedFile::OpenBelow(-1, "/file", eTrustedUse::Read).Verdict(), eTrust::Missing);
    // F_GETFD fails on a closed descriptor, so this shows OpenBelow left the start open.
    EXPECT_GE(fcntl(app.Get(), F_GETFD), 0) << "the start stays open";
}

// The program's own walk, from "/", over a place that passes the check.
TEST(CTrustedFileTest, TheProgramWalksFromTheRoot)
{
    const tagTrustedPlace place = FindTrustedPlace();
    // Skips, with the reasons each folder was refused, when no folder on this machine passes from
    // "/".
    if (place.folder.empty()) GTEST_SKIP() << "no folder passes the trust check: " << place.refusals;
    const CTestFolder folder(place.folder);
    chmod(folder.MakeFolder("app").c_str(), 0755);
    const std::string path = folder.Write("app/file", "bytes");
    EXPECT_EQ(CTrustedFile::Open(path, eTrustedUse::Read).Verdict(), eTrust::Trusted);
    // Opening the folder to all changes the next Open's verdict, so nothing from the earlier check
    // is kept.
    chmod(folder.File("app").c_str(), 0777);
    EXPECT_EQ(CTrustedFile::Open(path, eTrustedUse::Read).Verdict(), eTrust::FolderWritableByOthers);
    // Dropping the leading "/" makes the path relative, which Open refuses.
    EXPECT_EQ(CTrustedFile::Open(path.substr(1), eTrustedUse::Read).Verdict(), eTrust::NotAbsolute);
}

TEST(CTrustedFileTest, VerdictsPrintByName)
{
    const std::pair<eTrust, const char*> names[] = {
        {eTrust::Trusted, "Trusted"},
        {eTrust::NotAbsolute, "NotAbsolute"},
        {eTrust::Missing, "Missing"},
        {eTrust::NotRegular, "NotRegular"},
        {eTrust::NotExecutable, "NotExecutable"},
        {eTrust::BadOwner, "BadOwner"},
        {eTrust::WritableByOthers, "WritableByOthers"},
        {eTrust::FolderBadOwner, "FolderBadOwner"},
        {eTrust::FolderWritableByOthers, "FolderWritableByOthers"},
        {static_cast<eTrust>(42), "eTrust(42)"},  // a value no enumerator has
    };
    // gtest prints each verdict by its enumerator name, and a value without one as eTrust(n).
    for (const auto& [verdict, name] : names) EXPECT_EQ(::testing::PrintToString(verdict), name);
}

}  // namespace
