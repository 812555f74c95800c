#include "noreplace/RenameNoReplace.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <stddef.h>
#include <stdio.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "TestFolder.h"

namespace {

// What the file system under the folder cannot do, as the kernel tells it:
// nothing; a rename that keeps what holds the name (EINVAL); that and a
// second link to an entry (EPERM, as FAT through some drivers answers).
enum class eFileSystem { Able, NoKeepingRename, NoLinks };
// What is renamed.
enum class eEntry { File, Folder, Link, Missing };

#if defined(__x86_64__)
constexpr unsigned kAuditArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr unsigned kAuditArch = AUDIT_ARCH_AARCH64;
#else
constexpr unsigned kAuditArch = 0;
#endif

// Makes the calling process's file system behave as fileSystem says: a
// renameat2 with flags fails with EINVAL, and with NoLinks a linkat with
// EPERM; a renameat2 without flags (a plain rename) still renames.
bool BehaveAs(eFileSystem fileSystem)
{
    if (fileSystem == eFileSystem::Able) return true;
    const unsigned linkVerdict = fileSystem == eFileSystem::NoLinks ? SECCOMP_RET_ERRNO | EPERM : SECCOMP_RET_ALLOW;
    sock_filter steps[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kAuditArch, 0, 8),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_renameat2, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[4])),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 0, 4, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EINVAL),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_linkat, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, linkVerdict),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    const sock_fprog program{static_cast<unsigned short>(std::size(steps)), steps};
    return kAuditArch != 0 && prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

struct tagOutcome {
    bool ran = false;  // false: the file system could not be made to behave so
    bool renamed = false;
    int error = 0;
};

// RenameNoReplace in a child whose file system behaves as fileSystem says.
tagOutcome RenameIn(eFileSystem fileSystem, int folderFd, const std::string& from, const std::string& to)
{
    int answer[2] = {-1, -1};
    if (pipe2(answer, O_CLOEXEC) != 0) return {};
    const pid_t child = fork();
    if (child == 0) {
        close(answer[0]);
        tagOutcome outcome;
        outcome.ran = BehaveAs(fileSystem);
        if (outcome.ran) {
            outcome.renamed = noreplace::RenameNoReplace(folderFd, from, to);
            outcome.error = outcome.renamed ? 0 : errno;
        }
        _exit(write(answer[1], &outcome, sizeof(outcome)) == sizeof(outcome) ? 0 : 1);
    }
    close(answer[1]);
    tagOutcome outcome;
    const bool told = child > 0 && read(answer[0], &outcome, sizeof(outcome)) == sizeof(outcome);
    close(answer[0]);
    int status = 0;
    if (child > 0) waitpid(child, &status, 0);
    return told ? outcome : tagOutcome{};
}

std::string Bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::set<std::string> Names(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// Makes the entry to rename under name.
void MakeEntry(const CTestFolder& folder, eEntry entry, const std::string& name)
{
    if (entry == eEntry::File) folder.Write(name, "moved");
    if (entry == eEntry::Folder) {
        folder.MakeFolder(name);
        folder.Write(name + "/inside", "in");
    }
    if (entry == eEntry::Link) {
        ASSERT_EQ(symlink("target", folder.File(name).c_str()), 0);
    }
}

// The entry renamed is whole under its new name.
void ExpectEntry(const CTestFolder& folder, eEntry entry, const std::string& name)
{
    struct stat info {};
    ASSERT_EQ(lstat(folder.File(name).c_str(), &info), 0) << name;
    if (entry == eEntry::File) {
        EXPECT_EQ(Bytes(folder.File(name)), "moved");
    }
    if (entry == eEntry::Folder) {
        EXPECT_EQ(Bytes(folder.File(name + "/inside")), "in");
    }
    if (entry == eEntry::Link) {
        char target[16] = {};
        EXPECT_EQ(readlink(folder.File(name).c_str(), target, sizeof(target) - 1), 6)
            << "the link itself, not its target";
        EXPECT_STREQ(target, "target");
    }
}

// Each road the rename takes, on file systems that cannot rename so or
// take no links: the entry renamed whole, or nothing changed and EEXIST
// (or the open's errno) told, never a name replaced nor a holder left.
TEST(RenameNoReplace, RenamesOnlyToAFreeNameOnEveryFileSystem)
{
    using FS = eFileSystem;
    struct tagCase {
        const char* name;
        eFileSystem fileSystem;
        eEntry entry;
        bool taken;
        bool renamed;
        int error;
    };
    // clang-format off
    const tagCase kCases[] = {
        {"a file to a free name", FS::Able, eEntry::File, false, true, 0},
        {"a file to a taken name", FS::Able, eEntry::File, true, false, EEXIST},
        {"a folder", FS::Able, eEntry::Folder, false, true, 0},
        {"a link, not what it leads to", FS::Able, eEntry::Link, false, true, 0},
        {"nothing at the old name", FS::Able, eEntry::Missing, false, false, ENOENT},
        {"a second link to a free name", FS::NoKeepingRename, eEntry::File, false, true, 0},
        {"a second link to a taken name", FS::NoKeepingRename, eEntry::File, true, false, EEXIST},
        {"a folder, which takes no link, over a folder holding the name", FS::NoKeepingRename, eEntry::Folder, false, true, 0},
        {"a folder to a taken name", FS::NoKeepingRename, eEntry::Folder, true, false, EEXIST},
        {"nothing at the old name, by link", FS::NoKeepingRename, eEntry::Missing, false, false, ENOENT},
        {"a file over a file holding the name", FS::NoLinks, eEntry::File, false, true, 0},
        {"a file to a name taken before it is held", FS::NoLinks, eEntry::File, true, false, EEXIST},
        {"a link over a file holding the name", FS::NoLinks, eEntry::Link, false, true, 0},
        {"nothing at the old name, without links", FS::NoLinks, eEntry::Missing, false, false, ENOENT},
    };
    // clang-format on
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.name);
        CTestFolder folder;
        MakeEntry(folder, c.entry, "old");
        if (c.taken) folder.Write("new", "taken");
        const int folderFd = open(folder.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(folderFd, 0);
        const tagOutcome outcome = RenameIn(c.fileSystem, folderFd, "old", "new");
        close(folderFd);
        if (!outcome.ran) GTEST_SKIP() << "no system call filter can be set here";
        EXPECT_EQ(outcome.renamed, c.renamed);
        EXPECT_EQ(outcome.error, c.error);
        if (c.renamed) {
            ExpectEntry(folder, c.entry, "new");
            EXPECT_EQ(Names(folder.Path()), std::set<std::string>{"new"});
            continue;
        }
        if (c.taken) {
            EXPECT_EQ(Bytes(folder.File("new")), "taken");
        }
        if (c.entry != eEntry::Missing) ExpectEntry(folder, c.entry, "old");
        std::set<std::string> left;
        if (c.entry != eEntry::Missing) left.insert("old");
        if (c.taken) left.insert("new");
        EXPECT_EQ(Names(folder.Path()), left) << "nothing held is left";
    }
}

// Paths are taken from the working folder, as a whole path is.
TEST(RenameNoReplace, PathsAreTakenFromTheWorkingFolder)
{
    CTestFolder folder;
    folder.Write("old", "moved");
    EXPECT_TRUE(noreplace::RenameNoReplace(AT_FDCWD, folder.File("old"), folder.File("new")));
    EXPECT_EQ(Bytes(folder.File("new")), "moved");
    folder.Write("old", "second");
    EXPECT_FALSE(noreplace::RenameNoReplace(AT_FDCWD, folder.File("old"), folder.File("new")));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(Bytes(folder.File("new")), "moved");
}

}  // namespace
