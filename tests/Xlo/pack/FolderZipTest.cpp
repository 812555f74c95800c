// Folder packing: entry names and contents read back with the unzip side
// of minizip, links and special files left out, the archive always new.
#include "FolderZip.h"

#include <gtest/gtest.h>

#include <minizip/unzip.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "TestFolder.h"

namespace {

using xlo::PackFolder;

// One archive entry as read back; flag holds the entry's general-purpose bit flags from its
// header.
struct Entry {
    std::string name;
    std::string bytes;
    unsigned long flag = 0;
};

// Entries in archive order; none when the archive does not open.
std::optional<std::vector<Entry>> ReadArchive(const std::string& path)
{
    // The unzip side returns null for an archive it cannot open, including one with no entries, so
    // the caller gets no list at all.
    unzFile zip = unzOpen64(path.c_str());
    if (zip == nullptr) return std::nullopt;
    std::vector<Entry> entries;
    for (int status = unzGoToFirstFile(zip); status == UNZ_OK; status = unzGoToNextFile(zip)) {
        char name[1024];
        unz_file_info64 info{};
        // The name is read into a fixed 1024-byte buffer; the names in these tests are far
        // shorter.
        unzGetCurrentFileInfo64(zip, &info, name, sizeof(name), nullptr, 0, nullptr, 0);
        Entry entry{name, std::string(), info.flag};
        // The buffer is sized from the header's uncompressed size, so a folder entry or an empty
        // file gives an empty buffer and no read.
        std::vector<char> bytes(info.uncompressed_size);
        unzOpenCurrentFile(zip);
        if (!bytes.empty()) {
            int got = unzReadCurrentFile(zip, bytes.data(), static_cast<unsigned>(bytes.size()));
            // A failed read returns a negative count and leaves the bytes empty; a short read
            // keeps only what arrived.
            entry.bytes.assign(bytes.data(), got > 0 ? static_cast<size_t>(got) : 0);
        }
        unzCloseCurrentFile(zip);
        entries.push_back(entry);
    }
    unzClose(zip);
    return entries;
}

// An archive without entries is its end record alone: signature, zero
// counts, zero sizes, no comment. (The unzip side cannot open one.)
bool IsEmptyArchive(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    // The 4-byte signature plus 18 zero bytes makes 22 bytes, the whole end record when there is
    // no comment.
    return bytes == std::string("PK\x05\x06", 4) + std::string(18, '\0');
}

std::map<std::string, std::string> ByName(const std::vector<Entry>& entries)
{
    std::map<std::string, std::string> byName;
    // Later entries with a repeated name overwrite earlier ones, so this comparison covers names
    // and contents only; order is checked separately.
    for (const Entry& entry : entries) byName[entry.name] = entry.bytes;
    return byName;
}

TEST(FolderZipTest, FilesAndSubFoldersWithTheirContent)
{
    CTestFolder work;
    const std::string folder = work.MakeFolder("logs");
    work.Write("logs/a.log", "first log");
    work.MakeFolder("logs/old");
    work.Write("logs/old/b.log", std::string(100000, 'b'));
    work.Write("logs/empty.log", "");
    const std::string archive = work.File("logs.zip");

    ASSERT_EQ(PackFolder(folder, archive), 0);
    std::optional<std::vector<Entry>> entries = ReadArchive(archive);
    ASSERT_TRUE(entries);
    const std::map<std::string, std::string> expected = {
        {"a.log", "first log"}, {"old/", ""}, {"old/b.log", std::string(100000, 'b')}, {"empty.log", ""}};
    EXPECT_EQ(ByName(*entries), expected);
    size_t folderAt = 0;
    size_t contentAt = 0;
    for (size_t i = 0; i < entries->size(); ++i) {
        if ((*entries)[i].name == "old/") folderAt = i;
        if ((*entries)[i].name == "old/b.log") contentAt = i;
        // 0x800 is bit 11 of the zip general-purpose flags, which marks names as UTF-8.
        EXPECT_EQ((*entries)[i].flag & 0x800, 0x800u) << "names are flagged UTF-8";
    }
    EXPECT_LT(folderAt, contentAt) << "a folder's entry comes before its content";

    struct stat info {};
    ASSERT_EQ(stat(archive.c_str(), &info), 0);
    // The mask drops the file-type bits, leaving only the permission bits.
    EXPECT_EQ(info.st_mode & 0777, 0600u) << "log files may hold private data";
}

TEST(FolderZipTest, EmptyFolderGivesAValidEmptyArchive)
{
    CTestFolder work;
    const std::string archive = work.File("empty.zip");
    ASSERT_EQ(PackFolder(work.MakeFolder("empty"), archive), 0);
    EXPECT_TRUE(IsEmptyArchive(archive));
}

TEST(FolderZipTest, LinksAndSpecialFilesAreNotPacked)
{
    CTestFolder outside;
    const std::string secret = outside.Write("secret.txt", "private key material");
    outside.MakeFolder("private");
    outside.Write("private/inner.txt", "more");

    CTestFolder work;
    const std::string folder = work.MakeFolder("logs");
    work.Write("logs/a.log", "log");
    // The three links cover a file outside, a folder outside whose content must not be pulled in
    // through it, and a target that does not exist.
    ASSERT_EQ(symlink(secret.c_str(), work.File("logs/link-to-file").c_str()), 0);
    ASSERT_EQ(symlink(outside.File("private").c_str(), work.File("logs/link-to-folder").c_str()), 0);
    ASSERT_EQ(symlink("/nowhere", work.File("logs/dangling").c_str()), 0);
    // A reader that opened this without care would wait for a writer forever.
    ASSERT_EQ(mkfifo(work.File("logs/fifo").c_str(), 0600), 0);

    const std::string archive = work.File("logs.zip");
    ASSERT_EQ(PackFolder(folder, archive), 0);
    std::optional<std::vector<Entry>> entries = ReadArchive(archive);
    ASSERT_TRUE(entries);
    // Only the regular file survives; the links and the FIFO leave no entry, not even an empty
    // one.
    EXPECT_EQ(ByName(*entries), (std::map<std::string, std::string>{{"a.log", "log"}}));
}

TEST(FolderZipTest, ArchiveIsAlwaysANewFile)
{
    CTestFolder work;
    const std::string folder = work.MakeFolder("logs");
    work.Write("logs/a.log", "log");

    const std::string existing = work.Write("existing.zip", "keep me");
    // An existing file is refused with -1, and its content stays as it was.
    EXPECT_EQ(PackFolder(folder, existing), -1);
    std::ifstream kept(existing);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "keep me");

    const std::string target = work.Write("target", "untouched");
    const std::string link = work.File("link.zip");
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    EXPECT_EQ(PackFolder(folder, link), -1) << "a link in the archive's place is not followed";
    std::ifstream untouched(target);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(untouched), {}), "untouched");

    // A missing parent folder for the archive also gives -1.
    EXPECT_EQ(PackFolder(folder, work.File("no-such-folder/a.zip")), -1);
}

TEST(FolderZipTest, MissingFolderGivesAnEmptyArchive)
{
    CTestFolder work;
    const std::string archive = work.File("a.zip");
    // A missing source folder is not an error: it packs the same as an empty one.
    ASSERT_EQ(PackFolder(work.File("missing"), archive), 0);
    EXPECT_TRUE(IsEmptyArchive(archive));
}

TEST(FolderZipTest, DeepFoldersStopAtTheDepthCap)
{
    CTestFolder work;
    std::string relative = "deep";
    work.MakeFolder(relative);
    for (unsigned i = 0; i < xlo::kMaxPackDepth + 2; ++i) {
        relative += "/d";
        work.MakeFolder(relative);
    }
    const std::string archive = work.File("deep.zip");
    ASSERT_EQ(PackFolder(work.File("deep"), archive), 0);
    std::optional<std::vector<Entry>> entries = ReadArchive(archive);
    ASSERT_TRUE(entries);
    EXPECT_EQ(entries->size(), xlo::kMaxPackDepth - 1);
}

}  // namespace
