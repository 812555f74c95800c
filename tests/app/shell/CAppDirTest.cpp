/*
 * Checks CAppDir's answers about the program's own locations. Every path lies beside the running
 * executable. The log and temporary folders are created on first use and held open by descriptor,
 * owned by the running user and not writable by group or others. Path strings and descriptors are
 * kept and returned again unchanged. The services configuration path is looked up on each call
 * until the file exists, then kept even after the file is removed.
 */
#include "CAppDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace {

// The /proc/self/exe link names the running executable. The trailing slash matches the form in
// which CAppDir returns folder paths.
std::string ExecutableFolder() { return std::filesystem::read_symlink("/proc/self/exe").parent_path().string() + "/"; }

bool IsFolder(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

TEST(CAppDir, NamesEverythingBesideTheExecutable)
{
    const std::string app = ExecutableFolder();
    EXPECT_EQ(CAppDir::GetAppPath(), app);
    EXPECT_EQ(CAppDir::GetAppLogPath(), app + "log/");
    EXPECT_TRUE(IsFolder(app + "log/")) << "the log folder is created on first use";
    EXPECT_EQ(CAppDir::GetAppTmpPath(), app + "tmp/");
    EXPECT_TRUE(IsFolder(app + "tmp/"));
    EXPECT_EQ(CAppDir::GetAppUILogFileName(), "dwepkultor_UI.log");
    EXPECT_EQ(CAppDir::GetAppConfigureFilePath(), app + "appconfig.en_US.xml");
    EXPECT_EQ(CAppDir::GetUserSettingFilePath(), app + "log/dwepkultor_user_setting.ini");
    EXPECT_EQ(CAppDir::GetAppExportLogFilePath(), app + "log/dwepkultor.zip");
    EXPECT_EQ(CAppDir::GetProductCode(), "dwepkultor");
}

// Files in the log and temporary folders are opened relative to these
// descriptors: each is the folder at the path, which nobody but its owner
// (the running user) may change.
TEST(CAppDir, TheLogAndTemporaryFoldersAreHeldOpenAndTheirOwnersAlone)
{
    // path binds to CAppDir's kept string, which stays alive after the call, as the address test
    // below shows.
    const struct {
        const std::string& path;
        int folder;
    } folders[] = {{CAppDir::GetAppLogPath(), CAppDir::GetAppLogFolder()},
                   {CAppDir::GetAppTmpPath(), CAppDir::GetAppTmpFolder()}};
    for (const auto& f : folders) {
        SCOPED_TRACE(f.path);
        ASSERT_GE(f.folder, 0);
        struct stat open {};
        struct stat named {};
        ASSERT_EQ(fstat(f.folder, &open), 0);
        ASSERT_EQ(stat(f.path.c_str(), &named), 0);
        EXPECT_EQ(open.st_ino, named.st_ino);
        EXPECT_EQ(open.st_dev, named.st_dev);
        EXPECT_EQ(open.st_uid, geteuid());
        EXPECT_EQ(open.st_mode & (S_IWGRP | S_IWOTH), 0u);
    }
    // Two calls return the same descriptor number.
    EXPECT_EQ(CAppDir::GetAppLogFolder(), CAppDir::GetAppLogFolder()) << "kept open, not opened anew";
}

TEST(CAppDir, KeptValuesAreTheSameText)
{
    // Equal addresses show that both calls return a reference to one kept string, not a fresh
    // copy.
    EXPECT_EQ(&CAppDir::GetAppPath(), &CAppDir::GetAppPath());
    EXPECT_EQ(&CAppDir::GetAppLogPath(), &CAppDir::GetAppLogPath());
}

TEST(CAppDir, ServicesConfigurationIsFoundOnceItExists)
{
    const std::string path = ExecutableFolder() + "ucs_config.ini";
    // Starting without the file requires that no earlier call in this process has already found
    // and kept the path.
    std::remove(path.c_str());
    EXPECT_EQ(CAppDir::GetUCConfigureFilePath(), "") << "not there yet";
    std::ofstream(path) << "[DT_GLOBAL]\n";
    EXPECT_EQ(CAppDir::GetUCConfigureFilePath(), path) << "tried again at the next call";
    std::remove(path.c_str());
    EXPECT_EQ(CAppDir::GetUCConfigureFilePath(), path) << "a value once known is kept";
}

}  // namespace
