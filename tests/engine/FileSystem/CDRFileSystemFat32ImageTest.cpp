// FAT32 volumes made by mkfs.vfat and filled with mtools, read back through
// the engine and compared byte for byte with what mtype reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "ByteSpan.h"
#include "Common/CDRRefPtr.h"
#include "Device/IDRDevice.h"
#include "DiskImageTools.h"
#include "Fat32VolumeWalk.h"
#include "FileInfo/IDRFileInfo.h"
#include "FileSystem/CDRFileSystemFat32.h"
#include "FileSystemCommon/CDRFat32Fdt.h"
#include "FileSystemCommon/IDRFileStream.h"
#include "ImageFileDevice.h"
#include "NamedContent.h"

namespace NORV {
namespace {

struct tagImageCase {
    const char* why;
    unsigned int bytesPerSector;
    unsigned int sectorsPerCluster;
    uint64_t sizeBytes;  // enough for the 65525 clusters mtools wants of FAT32
};

const tagImageCase kImageCases[] = {
    {"512-byte sectors, 512-byte clusters", 512, 1, 40ull << 20},
    {"512-byte sectors, 4 KiB clusters", 512, 8, 300ull << 20},
    {"4096-byte sectors, 4 KiB clusters", 4096, 1, 300ull << 20},
    {"4096-byte sectors, 8 KiB clusters", 4096, 2, 600ull << 20},
};

class CFat32Image {
public:
    CFat32Image(const tagImageCase& shape) : m_shape(shape), m_image(m_dir.File("fat32.img")) {}

    bool Make()
    {
        const size_t cluster = m_shape.bytesPerSector * m_shape.sectorsPerCluster;
        return MakeFat32Image(m_image, m_shape.sizeBytes, m_shape.bytesPerSector, m_shape.sectorsPerCluster) &&
               Put("small.txt", 100) && Put("UPPER.TXT", 700) && Put("\xC3\x89t\xC3\xA9 long name.txt", 5000) &&
               Put(u8"\u65E5\u672C\u8A9E\u306E\u30D5\u30A1\u30A4\u30EB.bin", 20000) &&
               Put(u8"\u03A9\u03BC\u03AD\u03B3\u03B1 \u0444\u0430\u0439\u043B.jpg", 3000) &&
               Mtool("mmd", {"::/docs"}) && Mtool("mmd", {"::/docs/inner"}) && Put("docs/notes long name.txt", 9000) &&
               Put("docs/inner/deep.dat", 1) &&
               // A hole left by a deleted file, then a file larger than the hole.
               Put("a.bin", 3 * cluster) && Put("b.bin", 3 * cluster) && Put("c.bin", 2 * cluster + 17) &&
               Mtool("mdel", {"::/b.bin"}) && ForgetNextFreeHint() && Put("fragmented file.bin", 10 * cluster + 5) &&
               // Deleted last, so that no later entry takes their folder slots.
               Mtool("mmd", {"::/old folder"}) && Put("old folder/kept inside.txt", 4000) &&
               Put("gone with long name.txt", 7000) && Mtool("mdel", {"::/gone with long name.txt"}) &&
               Mtool("mdeltree", {"::/old folder"});
    }

    const std::string& Path() const { return m_image; }
    const std::map<std::string, std::string>& Live() const { return m_live; }
    const std::map<std::string, std::string>& Written() const { return m_written; }

    std::string Mtype(const std::string& path) const
    {
        std::string out;
        EXPECT_TRUE(RunMtool("mtype", m_image, {"::/" + path}, &out)) << path;
        return out;
    }

private:
    // mtools allocates from the information sector's next-free hint; without
    // one it searches from the volume's start and finds the hole first.
    bool ForgetNextFreeHint()
    {
        const std::vector<uint8_t> boot = ReadFileBytes(m_image, 0, 64);
        const uint64_t infoSector = ReadLe16(ByteSpan(boot), 48);
        return WriteFileBytes(m_image, infoSector * m_shape.bytesPerSector + 492, {0xFF, 0xFF, 0xFF, 0xFF});
    }
    bool Put(const std::string& path, size_t size)
    {
        const std::string content = NamedContent(path, size);
        const std::string local = m_dir.Write("source", content);
        m_live[path] = content;
        m_written[path] = content;
        return Mtool("mcopy", {local, "::/" + path});
    }
    bool Mtool(const std::string& tool, const std::vector<std::string>& args)
    {
        // What a deletion removes is no longer live.
        if (tool == "mdel" || tool == "mdeltree") {
            const std::string gone = args[0].substr(3);
            for (auto it = m_live.begin(); it != m_live.end();) {
                it = it->first.compare(0, gone.size(), gone) == 0 ? m_live.erase(it) : std::next(it);
            }
        }
        return RunMtool(tool, m_image, args);
    }

    tagImageCase m_shape;
    CTestFolder m_dir;
    std::string m_image;
    std::map<std::string, std::string> m_live;
    std::map<std::string, std::string> m_written;
};

std::string ReadStream(IDRFileStream& stream, size_t size)
{
    std::string bytes(size, '\0');
    if (size != 0) {
        EXPECT_EQ(stream.Read(0, &bytes[0], static_cast<unsigned int>(size)), 0);
    }
    return bytes;
}

// Free clusters as the image's first allocation table says, read without the engine.
unsigned long long CountFreeInTable(const std::string& image, CDRFileSystemFat32& fs)
{
    const std::vector<uint8_t> boot = ReadFileBytes(image, 0, 512);
    const ByteSpan b(boot);
    const unsigned long long bytesPerSector = ReadLe16(b, 11);
    const unsigned long long reserved = ReadLe16(b, 14);
    const std::vector<uint8_t> table =
        ReadFileBytes(image, reserved * bytesPerSector, static_cast<size_t>(4 * (fs.GetCountCluser() + 2)));
    unsigned long long free = 0;
    for (unsigned long long c = 2; c < fs.GetCountCluser() + 2; ++c) free += ReadLe32(ByteSpan(table), 4 * c) == 0;
    return free;
}

// The image opened through the real file handle; the volume keeps its device.
CDRRefPtr<CDRFileSystemFat32> OpenImage(const CFat32Image& image, const tagImageCase& shape)
{
    CDRRefPtr<IDRDevice> device = MakeImageFileDevice(image.Path(), shape.bytesPerSector);
    if (!device) return nullptr;
    const unsigned long long sectors = shape.sizeBytes / shape.bytesPerSector;
    IDRFileSystem* made = CreateFileSystemFat32(kFileSystemFat32, device.Get(), nullptr, 0, sectors, 0, nullptr, 0);
    return CDRRefPtr<CDRFileSystemFat32>::Adopt(dynamic_cast<CDRFileSystemFat32*>(made));
}

int AcceptAnything(const unsigned char*, int, unsigned long long, long long, long long&) { return 1; }

TEST(CDRFileSystemFat32ImageTest, ReadsWhatMtoolsWrote)
{
    for (const tagImageCase& shape : kImageCases) {
        SCOPED_TRACE(shape.why);
        CFat32Image image(shape);
        ASSERT_TRUE(image.Make());
        CDRRefPtr<CDRFileSystemFat32> fs = OpenImage(image, shape);
        ASSERT_TRUE(fs);
        EXPECT_FALSE(fs->IsFileSystemBad());
        EXPECT_EQ(fs->GetBytesPerSector(), static_cast<int>(shape.bytesPerSector));
        EXPECT_EQ(fs->GetSectorsPerCluser(), static_cast<int>(shape.sectorsPerCluster));

        const std::map<std::string, tagFat32Found> found = WalkFat32Volume(*fs);
        for (const auto& [path, content] : image.Live()) {
            SCOPED_TRACE(path);
            const auto entry = found.find(path);
            ASSERT_NE(entry, found.end()) << "not found by its name";
            EXPECT_FALSE(entry->second.deleted);
            int stream = -1;
            CDRRefPtr<IDRFileStream> data =
                CDRRefPtr<IDRFileStream>::Adopt(fs->GetStream(entry->second.record.Get(), stream));
            ASSERT_TRUE(data);
            const std::string read = ReadStream(*data, static_cast<size_t>(entry->second.record->GetFileSize()));
            EXPECT_TRUE(read == image.Mtype(path)) << "differs from mtype";
            EXPECT_TRUE(read == content);
        }

        // The file written over a hole has its clusters in two places.
        const tagFat32Found& fragmented = found.at("fragmented file.bin");
        const unsigned long long sectors =
            (fragmented.record->GetFileSize() + shape.bytesPerSector - 1) / shape.bytesPerSector;
        EXPECT_GE(fs->GetDataSectors(fragmented.record->GetFilePosition(), sectors, false).size(), 2u);
    }
}

TEST(CDRFileSystemFat32ImageTest, FindsDeletedFilesAndFolders)
{
    const tagImageCase& shape = kImageCases[1];
    CFat32Image image(shape);
    ASSERT_TRUE(image.Make());
    CDRRefPtr<CDRFileSystemFat32> fs = OpenImage(image, shape);
    ASSERT_TRUE(fs);
    const std::map<std::string, tagFat32Found> found = WalkFat32Volume(*fs);

    const auto folder = found.find("old folder");
    ASSERT_NE(folder, found.end());
    EXPECT_TRUE(folder->second.deleted);
    EXPECT_EQ(folder->second.record->GetFileType(), static_cast<unsigned long long>(kDRFileTypeFolder));
    const unsigned long long folderCluster = folder->second.record->GetFilePosition();
    EXPECT_TRUE(fs->IsCluserFreeEx(folderCluster));
    std::vector<uint8_t> bytes = Fat32FolderBytes(*fs, folderCluster);
    CDRFat32Fdt fdt(bytes.data(), static_cast<int>(bytes.size()), false, false);
    int kind = 0;
    unsigned long long self = 0, parent = 0, size = 0;
    EXPECT_EQ(fdt.IsFat32Dir(kind, self, parent, size), 0);
    EXPECT_EQ(kind, kFat32DirFirstOfRoot);
    EXPECT_EQ(self, folderCluster);

    CDRFileSystemFat32::SetFileRater(&AcceptAnything);
    for (const std::string path : {"gone with long name.txt", "old folder/kept inside.txt"}) {
        SCOPED_TRACE(path);
        const auto entry = found.find(path);
        ASSERT_NE(entry, found.end());
        EXPECT_TRUE(entry->second.deleted);
        entry->second.record->SetIsOriginDeleted(1);
        int stream = -1;
        CDRRefPtr<IDRFileStream> data =
            CDRRefPtr<IDRFileStream>::Adopt(fs->GetStream(entry->second.record.Get(), stream));
        ASSERT_TRUE(data);
        EXPECT_TRUE(ReadStream(*data, static_cast<size_t>(entry->second.record->GetFileSize())) ==
                    image.Written().at(path));
    }
    CDRFileSystemFat32::SetFileRater(nullptr);
}

// Files written over one-cluster holes that live files separate, then
// deleted: each fills the next holes in order, its clusters skipping the live
// files between them, and its last cluster lands past the holes when they run
// out. 512-byte clusters; at most 16 entries, so the root folder keeps its
// one cluster.
class CFragmentedDeletions {
public:
    CFragmentedDeletions() : m_image(m_dir.File("fat32.img")) {}

    // `holes` holes, then one deleted file of each number of clusters.
    bool Make(int holes, const std::vector<size_t>& fileClusters)
    {
        bool ok = MakeFat32Image(m_image, 40ull << 20, 512, 1);
        for (int k = 0; ok && k < holes; ++k) {
            ok = Put("HOLE" + std::to_string(k) + ".BIN", 512) && Put("LIVE" + std::to_string(k) + ".BIN", 512);
        }
        for (int k = 0; ok && k < holes; ++k) ok = RunMtool("mdel", m_image, {"::/HOLE" + std::to_string(k) + ".BIN"});
        // mtools then allocates from the volume's start, where the holes are.
        ok = ok && WriteFileBytes(m_image, 512 + 492, {0xFF, 0xFF, 0xFF, 0xFF});
        // Sizes differ from file to file, so a deleted record is known by its size.
        for (size_t k = 0; ok && k < fileClusters.size(); ++k) {
            ok = Put("GONE" + std::to_string(k) + ".BIN", fileClusters[k] * 512 - 100 + k);
        }
        for (size_t k = 0; ok && k < fileClusters.size(); ++k) {
            const std::string name = "GONE" + std::to_string(k) + ".BIN";
            ok = RunMtool("mdel", m_image, {"::/" + name});
            m_deleted[m_content[name].size()] = m_content[name];
        }
        return ok;
    }

    const std::string& Path() const { return m_image; }
    // The deleted files' bytes by their sizes.
    const std::map<size_t, std::string>& Deleted() const { return m_deleted; }
    const std::map<std::string, std::string>& Content() const { return m_content; }

private:
    bool Put(const std::string& name, size_t size)
    {
        m_content[name] = NamedContent(name, size);
        return RunMtool("mcopy", m_image, {m_dir.Write("source", m_content[name]), "::/" + name});
    }

    CTestFolder m_dir;
    std::string m_image;
    std::map<std::string, std::string> m_content;
    std::map<size_t, std::string> m_deleted;
};

// A deleted file's chain is gone from the table: its clusters are the free
// ones from its first cluster on, never one a live file holds.
TEST(CDRFileSystemFat32ImageTest, DeletedFilesFragmentedAroundLiveFilesReadExactly)
{
    struct tagCase {
        const char* why;
        int holes;
        std::vector<size_t> fileClusters;
    };
    const tagCase kCases[] = {
        {"one file around two live files", 2, {3}},
        {"three files one after another", 6, {2, 2, 3}},
    };
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.why);
        CFragmentedDeletions volume;
        ASSERT_TRUE(volume.Make(c.holes, c.fileClusters));
        CDRRefPtr<IDRDevice> device = MakeImageFileDevice(volume.Path(), 512);
        CDRRefPtr<CDRFileSystemFat32> fs = CDRRefPtr<CDRFileSystemFat32>::Adopt(dynamic_cast<CDRFileSystemFat32*>(
            CreateFileSystemFat32(kFileSystemFat32, device.Get(), nullptr, 0, (40ull << 20) / 512, 0, nullptr, 0)));
        ASSERT_TRUE(fs);
        const std::map<std::string, tagFat32Found> found = WalkFat32Volume(*fs);
        size_t read = 0;
        for (const auto& [path, entry] : found) {
            const size_t size = static_cast<size_t>(entry.record->GetFileSize());
            const auto deleted = volume.Deleted().find(size);
            if (!entry.deleted || deleted == volume.Deleted().end()) continue;
            SCOPED_TRACE(path);
            EXPECT_FALSE(fs->IsCluserFreeEx(entry.record->GetFilePosition() + 1)) << "a live file follows its start";
            int stream = -1;
            CDRRefPtr<IDRFileStream> data = CDRRefPtr<IDRFileStream>::Adopt(fs->GetStream(entry.record.Get(), stream));
            ASSERT_TRUE(data);
            EXPECT_TRUE(ReadStream(*data, size) == deleted->second);
            ++read;
        }
        EXPECT_EQ(read, c.fileClusters.size());
    }
}

// Clusters of several sectors, so that the free space counts clusters, not sectors.
TEST(CDRFileSystemFat32ImageTest, FreeSpaceEqualsTheAllocationTable)
{
    for (const tagImageCase& shape : {kImageCases[0], kImageCases[1], kImageCases[3]}) {
        SCOPED_TRACE(shape.why);
        CFat32Image image(shape);
        ASSERT_TRUE(image.Make());
        CDRRefPtr<CDRFileSystemFat32> fs = OpenImage(image, shape);
        ASSERT_TRUE(fs);
        const unsigned long long expected = CountFreeInTable(image.Path(), *fs);
        EXPECT_EQ(fs->GetFreeSpaceSize(), CheckerFreeBytes("fat32", image.Path())) << "as fsck.fat counts it";
        const unsigned long long clusterBytes = shape.bytesPerSector * shape.sectorsPerCluster;
        const unsigned long long dataStart = fs->GetSectorOfFirstCluser(2) * shape.bytesPerSector;
        const unsigned long long end = fs->GetCountSector() * shape.bytesPerSector;
        // Without a bitmap the table is walked; with one the bitmap: both agree with the table.
        EXPECT_EQ(fs->GetDistance(dataStart, end, 1), static_cast<long long>(expected * clusterBytes));
        fs->InitBitMapBuffer(1073741824, 1048576);
        unsigned long long free = 0;
        for (unsigned long long c = 2; c < fs->GetCountCluser() + 2; ++c) free += fs->IsCluserFree(c);
        EXPECT_EQ(free, expected);
        EXPECT_EQ(fs->GetDistance(dataStart, end, 1), static_cast<long long>(expected * clusterBytes));
        EXPECT_EQ(fs->GetOffsetEnd(dataStart, static_cast<long long>(expected * clusterBytes) + 1, 1), -1);
    }
}

TEST(CDRFileSystemFat32ImageTest, SeveralThreadsReadFilesOfOneVolume)
{
    const tagImageCase& shape = kImageCases[0];
    CFat32Image image(shape);
    ASSERT_TRUE(image.Make());
    CDRRefPtr<CDRFileSystemFat32> fs = OpenImage(image, shape);
    ASSERT_TRUE(fs);
    const std::map<std::string, tagFat32Found> found = WalkFat32Volume(*fs);
    std::vector<std::pair<CDRRefPtr<IDRFileInfo>, std::string>> files;
    for (const auto& [path, content] : image.Live()) files.emplace_back(found.at(path).record, content);

    // Each reading thread loads the table for its file and drops it again;
    // another builds and clears the bitmap under them.
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int round = 0; round < 20; ++round) {
                for (const auto& [record, content] : files) {
                    int stream = -1;
                    CDRRefPtr<IDRFileStream> data =
                        CDRRefPtr<IDRFileStream>::Adopt(fs->GetStream(record.Get(), stream));
                    std::string read(content.size(), '\0');
                    const bool readable = data && data->Read(0, &read[0], static_cast<unsigned int>(read.size())) == 0;
                    if (!readable || read != content) ++wrong;
                }
            }
        });
    }
    threads.emplace_back([&] {
        for (int round = 0; round < 20; ++round) {
            fs->InitBitMapBuffer(1073741824, 1048576);
            fs->IsCluserFree(3);
            fs->ClearBitFat();
        }
    });
    // Dropping caches reads no device, so nothing but the volume's own guard
    // orders it against the readers.
    threads.emplace_back([&] {
        for (int round = 0; round < 2000; ++round) {
            fs->ClearBitFat();
            std::this_thread::yield();
        }
    });
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
}  // namespace NORV
