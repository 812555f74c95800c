#include "ProductAdapter/CDRRecoveryWriter.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "AdapterScanTest.h"
#include "DataRecoveryCommon/DRUtility.h"
#include "DiskImageTools.h"
#include "FailingReadHolder.h"
#include "FileParser/CDRFileParserTable.h"
#include "FileSystem/CDRFileSystem.h"
#include "FileSystem/IDRFileSystemMgr.h"
#include "FileSystemCommon/CDRFileStreamBase.h"
#include "ProductAdapter/DRCandidateStreams.h"
#include "ProductAdapter/DRFolderListing.h"
#include "ProductAdapter/DRRecoveryNames.h"
#include "ProductAdapter/DRTreeListRecords.h"
#include "RawImageStore.h"
#include "RecoveryDisks.h"
#include "RecoveryRun.h"
#include "ScopedEnv.h"
#include "ScopedUserRights.h"
#include "vessgrid/vessgrid.h"

using namespace NORV;

namespace {

using Item = CRecordingTreeCtrl::Item;
constexpr uint32_t kPathTreeWord = kTreePath << 2;
constexpr uint32_t kListWord = 1u | 2u;

// A file system that offers streams of the sizes given, one per request,
// raising the request index while more are left; index -2 gives the last resort.
class CScriptedFileSystem final : public CDRFileSystem {
public:
    CScriptedFileSystem(std::vector<long long> sizes, long long lastResort)
        : CDRFileSystem(nullptr, nullptr, 0, 0, 0), m_sizes(std::move(sizes)), m_lastResort(lastResort)
    {
    }
    IDRFileStream* GetStream(IDRFileInfo*, int& index) override
    {
        ++requests;
        if (index == -2) return m_lastResort >= 0 ? Stream(m_lastResort) : nullptr;
        const size_t k = index < 0 ? 0 : static_cast<size_t>(index);
        if (k >= m_sizes.size()) return nullptr;
        if (k + 1 < m_sizes.size()) index = static_cast<int>(k + 1);
        return Stream(m_sizes[k]);
    }
    int requests = 0;

private:
    static IDRFileStream* Stream(long long size)
    {
        const std::string bytes(static_cast<size_t>(size), 's');
        return CreateBufferIndexStream(bytes.data(), size);
    }
    std::vector<long long> m_sizes;
    long long m_lastResort;
};

// A raw volume that offers every file three times, as a file system does
// for a deleted file whose first cluster it cannot tell for sure.
class CThreeCopiesFileSystem final : public CDRFileSystem {
public:
    using CDRFileSystem::CDRFileSystem;
    static constexpr unsigned long long kType = 0x7E57;
    IDRFileStream* GetStream(IDRFileInfo* record, int& index) override
    {
        if (index >= 3) return nullptr;
        index = index < 0 ? 1 : index + 1;
        int whole = -1;
        return CDRFileSystem::GetStream(record, whole);
    }
};

// A stream of 'd' bytes that fails as a damaged disk makes it fail.
enum class eDamage {
    kNone,
    kReadFails,          // the read answers -1
    kZeroFilled,         // the read succeeds with zeros, counted by the stream
    kUnreadableSectors,  // the read succeeds with zeros, counted by the device
};

class CDamagedStream final : public CDRFileStreamBase {
public:
    CDamagedStream(long long size, eDamage damage, CDRRefPtr<IDRFileHandle> device)
        : m_size(size), m_damage(damage), m_device(std::move(device))
    {
    }
    long long GetSize() override { return m_size; }
    bool SetSize(long long) override { return true; }
    int Read(long long offset, void* buffer, unsigned int length) override
    {
        if (!InBounds(offset, length, m_size) || m_damage == eDamage::kReadFails) return -1;
        std::memset(buffer, m_damage == eDamage::kNone ? 'd' : 0, length);
        if (m_damage == eDamage::kZeroFilled) m_damagedBytes += length;
        if (m_damage == eDamage::kUnreadableSectors && m_device) m_device->AddUnreadableSectors(1);
        return 0;
    }
    bool SetTmpBufferSize(int) override { return true; }
    int GetTmpBufferSize() override { return 0; }
    long long GetSector(long long) override { return -1; }
    unsigned long long GetDamagedBytes() override { return m_damagedBytes; }

private:
    long long m_size;
    eDamage m_damage;
    CDRRefPtr<IDRFileHandle> m_device;
    unsigned long long m_damagedBytes = 0;
};

// One file of the damaged volume: the stream its file system offers for it
// (none when streamBytes is -1) and what the recovery must make of it.
struct tagDamageCase {
    const char* name;
    unsigned long long recordBytes;
    long long streamBytes;
    eDamage damage;
    int32_t outcome;
    long long writtenBytes;  // -1: no copy is kept
    const char* logged;      // the reason in the log; null when nothing is wrong
};

// A copy not one byte of which could be read is not kept.
const tagDamageCase kDamageCases[] = {
    {"sound.bin", 100, 100, eDamage::kNone, kOutcomeSuccess, 100, nullptr},
    {"short.bin", 100, 60, eDamage::kNone, kOutcomeDamaged, 60, "is short: its last 40 bytes were not found"},
    {"zero-filled.bin", 100, 100, eDamage::kZeroFilled, kOutcomeUnreadable, -1, "none of its data could be read"},
    {"unreadable.bin", 100, 100, eDamage::kUnreadableSectors, kOutcomeUnreadable, -1, "none of its data"},
    {"read-fails.bin", 100, 100, eDamage::kReadFails, kOutcomeUnreadable, -1, "none of its data could be read"},
    {"empty.bin", 0, -1, eDamage::kNone, kOutcomeSuccess, 0, nullptr},
    {"no-data.bin", 100, -1, eDamage::kNone, kOutcomeFailure, -1, "offers no data"},
};

// A volume whose files read as the damage cases say, one stream each.
class CDamagedFileSystem final : public CDRFileSystem {
public:
    using CDRFileSystem::CDRFileSystem;
    static constexpr unsigned long long kType = 0x7E58;
    IDRFileStream* GetStream(IDRFileInfo* record, int& index) override
    {
        if (index != -1) return nullptr;
        for (const tagDamageCase& c : kDamageCases)
            if (GetFileName(record) == c.name && c.streamBytes >= 0)
                return new CDamagedStream(c.streamBytes, c.damage, GetFileHandle());
        return nullptr;
    }
};

// A raw volume that offers each file once, read from its sectors.
class CPlainFileSystem final : public CDRFileSystem {
public:
    using CDRFileSystem::CDRFileSystem;
    static constexpr unsigned long long kType = 0x7E59;
};

// A raw volume that runs the case's hook, with the file's name, before it
// offers a file's data: the moment the recovery is about to write it.
class CHookedFileSystem final : public CDRFileSystem {
public:
    using CDRFileSystem::CDRFileSystem;
    static constexpr unsigned long long kType = 0x7E5A;
    static std::function<void(const std::string&)>& Hook()
    {
        static std::function<void(const std::string&)> hook;
        return hook;
    }
    IDRFileStream* GetStream(IDRFileInfo* record, int& index) override
    {
        if (index == -1 && Hook()) Hook()(GetFileName(record));
        return CDRFileSystem::GetStream(record, index);
    }
};

// A volume that offers each file whole, as a stream of 'd' bytes as long as
// its record, whatever the image holds.
class CSizedFileSystem final : public CDRFileSystem {
public:
    using CDRFileSystem::CDRFileSystem;
    static constexpr unsigned long long kType = 0x7E5B;
    IDRFileStream* GetStream(IDRFileInfo* record, int& index) override
    {
        if (index != -1) return nullptr;
        return new CDamagedStream(static_cast<long long>(record->GetFileSize()), eDamage::kNone, GetFileHandle());
    }
};

// A volume that offers each file whole as 'd' bytes, whose read past the
// first block tells the pipe given and then waits to be killed: a recovery
// caught in the middle of a file.
class CStallingFileSystem final : public CDRFileSystem {
public:
    using CDRFileSystem::CDRFileSystem;
    static constexpr unsigned long long kType = 0x7E5C;
    static int& TellFd()
    {
        static int fd = -1;
        return fd;
    }
    IDRFileStream* GetStream(IDRFileInfo* record, int& index) override
    {
        if (index != -1) return nullptr;
        return new CStallingStream(static_cast<long long>(record->GetFileSize()));
    }

private:
    class CStallingStream final : public CDRFileStreamBase {
    public:
        explicit CStallingStream(long long size) : m_size(size) {}
        long long GetSize() override { return m_size; }
        bool SetSize(long long) override { return true; }
        int Read(long long offset, void* buffer, unsigned int length) override
        {
            if (!InBounds(offset, length, m_size)) return -1;
            if (offset > 0) {
                const char mid = 'm';
                if (write(TellFd(), &mid, 1) != 1) return -1;
                for (;;) pause();
            }
            std::memset(buffer, 'd', length);
            return 0;
        }
        bool SetTmpBufferSize(int) override { return true; }
        int GetTmpBufferSize() override { return 0; }
        long long GetSector(long long) override { return -1; }

    private:
        long long m_size;
    };
};

// The folders below root, by their paths relative to it.
std::vector<std::string> FoldersBelow(const std::string& root)
{
    std::vector<std::string> folders;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        if (entry.is_directory()) folders.push_back(std::filesystem::relative(entry.path(), root).string());
    std::sort(folders.begin(), folders.end());
    return folders;
}

// A raw image read by a file system of the test's own (registered under its
// kType), scanned through an adapter with every file ticked.
template <class FileSystem>
class CScriptedVolume {
public:
    // The volume claims volumeBytes (0: the image's size), so a file may be
    // larger than the few sectors the image holds.
    explicit CScriptedVolume(const std::string& image, unsigned long long volumeBytes = 0)
    {
        CDRRefPtr<IDRFileSystemMgr>::Adopt(GetFileSystemMgr())->RegisterFileSystem(FileSystem::kType, &Create);
        m_raw = std::make_unique<CRawImageStore>(m_folder.File("raw.img"), image, FileSystem::kType, volumeBytes);
    }
    ~CScriptedVolume() { FreeViewRecords(*m_adapter, m_views); }

    CRawImageStore& Raw() { return *m_raw; }
    CDRProductAdapter& Adapter() { return *m_adapter; }
    tagTreeListInfo Views() { return m_views.Info(); }
    bool ScanAndTickAll()
    {
        m_scanning.nextData = m_raw->store;
        if (!m_raw->Ready() || !StartTestScan(*m_adapter, m_raw->device.Get(), m_views) || !WaitForRebuild(*m_adapter))
            return false;
        TickWholeTree(m_views.pathTree);
        return true;
    }

private:
    static IDRFileSystem* Create(unsigned long long, IDRUnknown* device, IDRInformation* partition,
                                 unsigned long long start, unsigned long long end, unsigned long long boot, void*, int)
    {
        return new FileSystem(device, partition, start, end, boot);
    }

    CTestFolder m_folder;
    std::unique_ptr<CRawImageStore> m_raw;
    CFakeAdapterScanning m_scanning;
    CDRRefPtr<CDRProductAdapter> m_adapter = MakeTestAdapter();
    tagRecordingViews m_views;
};

std::vector<long long> SizesOf(const std::vector<CDRRefPtr<IDRFileStream>>& streams)
{
    std::vector<long long> sizes;
    for (const auto& stream : streams) sizes.push_back(stream->GetSize());
    return sizes;
}

// A raw image of 64 sectors: sector s holds bytes s*7 + i.
std::string SectorImage()
{
    std::string image(64 * 512, '\0');
    for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<char>((i / 512) * 7 + i);
    return image;
}

class RecoveryWriterTest : public CAdapterScanTest {
protected:
    void SetUp() override
    {
        CAdapterScanTest::SetUp();
        m_image = SectorImage();
        m_raw = std::make_unique<CRawImageStore>(m_folder.File("raw.img"), m_image);
        ASSERT_TRUE(m_raw->Ready());
    }
    void Build()
    {
        m_scanning.nextData = m_raw->store;
        ASSERT_TRUE(StartTestScan(*m_adapter, m_device.Get(), m_views));
        ASSERT_TRUE(WaitForRebuild(*m_adapter));
        TickWholeTreeHere();
    }
    void TickWholeTreeHere()
    {
        for (Item* item : m_views.pathTree.Subtree()) {
            item->check = kItemChecked;
            uint64_t word = 0;
            if (!GetTreePara(item->data, kTreePath, word)) continue;
            auto* bits = static_cast<uint8_t*>(GetCheckState(item->data, kTreePath));
            for (uint32_t i = 0; bits && i < CheckWordCount(word); ++i) bits[i / 8] |= uint8_t(1u << (i % 8));
        }
    }
    std::string Bytes(unsigned long long sector, size_t size) const { return m_image.substr(sector * 512, size); }

    CTestFolder m_folder;
    std::string m_image;
    std::unique_ptr<CRawImageStore> m_raw;
};

}  // namespace

TEST(CandidateStreams, ExactSizesFirstElseTheClosest)
{
    struct tagCase {
        const char* why;
        unsigned long long recordSize;
        std::vector<long long> offered;
        long long lastResort;
        std::vector<long long> expected;
    };
    const tagCase kCases[] = {
        {"three exact candidates, all written", 100, {100, 100, 100}, -1, {100, 100, 100}},
        {"a whole one beats any near one", 100, {97, 100}, -1, {100}},
        // Streams come in whole sectors: a longer one holds the whole file.
        {"a longer stream holds the file", 10, {12}, -1, {12}},
        {"longer streams are all whole candidates", 100, {130, 97, 512}, -1, {130, 512}},
        {"within 8 bytes beats further off", 100, {60, 97}, -1, {97}},
        {"a near one is kept", 100, {97, 60}, -1, {97}},
        {"of two short ones the first stays", 100, {60, 90}, -1, {60}},
        {"nothing offered: the last resort", 100, {}, 40, {40}},
        {"nothing at all", 100, {}, -1, {}},
    };
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.why);
        CDRRefPtr<CScriptedFileSystem> fs =
            CDRRefPtr<CScriptedFileSystem>::Adopt(new CScriptedFileSystem(c.offered, c.lastResort));
        CDRRefPtr<IDRFileInfo> record = CDRRefPtr<IDRFileInfo>::Adopt(CreateFileInfo(kDRFileTypeFile));
        record->SetFileSize(c.recordSize);
        EXPECT_EQ(SizesOf(CollectCandidateStreams(fs.Get(), record.Get(), eCandidateMode::kAll)), c.expected);
    }
}

TEST(CandidateStreams, AnItemStreamStopsAtTheFirstExactOne)
{
    CDRRefPtr<CScriptedFileSystem> fs =
        CDRRefPtr<CScriptedFileSystem>::Adopt(new CScriptedFileSystem({97, 100, 100, 100}, 5));
    CDRRefPtr<IDRFileInfo> record = CDRRefPtr<IDRFileInfo>::Adopt(CreateFileInfo(kDRFileTypeFile));
    record->SetFileSize(100);
    EXPECT_EQ(SizesOf(CollectCandidateStreams(fs.Get(), record.Get(), eCandidateMode::kFirstExact)),
              (std::vector<long long>{100}));
    EXPECT_EQ(fs->requests, 2);
}

TEST_F(RecoveryWriterTest, HostileNamesStayInsideTheDestination)
{
    const long long folder = m_raw->Add(-1, kDRFileTypeFolder, "../../outside", 0, 0);
    const std::vector<std::string> names = {
        "../../escape.txt",
        "a/b.txt",
        "a\\b.txt",
        "..",
        ".",
        std::string("ctl\x01\x7f.txt"),
        std::string(300, 'x') + ".jpg",
        "photo.jpg",
        "photo.jpg",
        "notes",
        "notes",
    };
    for (size_t i = 0; i < names.size(); ++i) m_raw->Add(folder, kDRFileTypeFile, names[i], 2 + i, 100 + i);
    Build();

    CTestFolder outer;
    const std::string destination = outer.File("dest");
    ASSERT_TRUE(RunTool({"mkdir", destination}));
    CRecoveryRun run;
    ASSERT_TRUE(run.Run(*m_adapter, destination + "/", kPathTreeWord, m_views.Info(), names.size()));

    // Only the destination folder is in the outer folder; every file is below it.
    EXPECT_EQ(FilesBelow(outer.Path()).size(), FilesBelow(destination).size());
    std::vector<std::string> leaves;
    for (const auto& file : FilesBelow(destination)) {
        const std::string& path = file.first;
        EXPECT_EQ(path.find("../"), std::string::npos) << path;
        leaves.push_back(path.substr(path.rfind('/') + 1));
    }
    std::sort(leaves.begin(), leaves.end());
    const std::vector<std::string> expected = [&] {
        std::vector<std::string> e = {".._.._escape.txt",
                                      "a_b.txt",
                                      "a_b(1).txt",
                                      "_..",
                                      "_.",
                                      "ctl__.txt",
                                      std::string(251, 'x') + ".jpg",
                                      "photo.jpg",
                                      "photo(1).jpg",
                                      "notes",
                                      "notes(1)"};
        std::sort(e.begin(), e.end());
        return e;
    }();
    EXPECT_EQ(leaves, expected);
    ASSERT_EQ(run.Outcomes().size(), names.size());
    // Each row names the file as it was written, "(n)" and all.
    std::vector<std::string> shown;
    for (const tagRecoveryOutcome& outcome : run.Outcomes()) {
        EXPECT_EQ(outcome.outcome, kOutcomeSuccess) << outcome.name;
        shown.push_back(outcome.name);
    }
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, expected);
}

TEST_F(RecoveryWriterTest, FilesAreCopiedAndTheProgressRecordFilled)
{
    const long long docs = m_raw->Add(-1, kDRFileTypeFolder, "Docs", 0, 0);
    m_raw->Add(docs, kDRFileTypeFile, "report.txt", 3, 1300);
    m_raw->Add(docs, kDRFileTypeFile, "empty.bin", 9, 0);
    Build();

    CTestFolder destination;
    CRecoveryRun run(1);  // fewer slots than files: the count still counts every file
    ASSERT_TRUE(run.Run(*m_adapter, destination.Path() + "/", kPathTreeWord, m_views.Info(), 2));
    const std::map<std::string, std::string> files = FilesBelow(destination.Path());
    std::map<std::string, std::string> byName;
    for (const auto& file : files) byName[file.first.substr(file.first.rfind('/') + 1)] = file.second;
    EXPECT_EQ(byName["report.txt"], Bytes(3, 1300));
    ASSERT_TRUE(byName.count("empty.bin"));
    EXPECT_EQ(run.progress.nextIndex.load(), 2u);
    ASSERT_EQ(run.Outcomes().size(), 1u);
    EXPECT_EQ(run.progress.bytesDone, 1300u);
    EXPECT_EQ(run.progress.currentFileSize.load(), 0u);
    unsigned long long total = 0;
    unsigned long long left = 9;
    m_adapter->GetRecoverProgress(total, left);
    EXPECT_EQ(total, 2u);
    EXPECT_EQ(left, 0u);
}

// The tree shows each counted folder with its file count ("Docs(1Files)");
// the recovered folder takes the folder's own name, even one that looks
// like a count.
TEST_F(RecoveryWriterTest, FoldersAreNamedWithoutTheFileCountsTheTreeShows)
{
    const long long docs = m_raw->Add(-1, kDRFileTypeFolder, "Docs", 0, 0);
    const long long odd = m_raw->Add(docs, kDRFileTypeFolder, "Odd(7Files)", 0, 0);
    m_raw->Add(docs, kDRFileTypeFile, "report.txt", 3, 100);
    m_raw->Add(odd, kDRFileTypeFile, "inner.txt", 4, 200);
    Build();
    for (Item* item : m_views.pathTree.Subtree()) GetFileSubFolder(&m_views.pathTree, item);
    bool counted = false;
    for (Item* item : m_views.pathTree.Subtree()) counted |= item->text == "Odd(7Files)(1Files)";
    ASSERT_TRUE(counted) << "the tree shows the counts";

    CTestFolder destination;
    CRecoveryRun run;
    ASSERT_TRUE(run.Run(*m_adapter, destination.Path() + "/", kPathTreeWord, m_views.Info(), 2));
    std::vector<std::string> paths;
    for (const auto& file : FilesBelow(destination.Path()))
        paths.push_back(file.first.substr(file.first.find('/') + 1));
    EXPECT_EQ(paths, (std::vector<std::string>{"Docs/Odd(7Files)/inner.txt", "Docs/report.txt"}));
}

TEST_F(RecoveryWriterTest, OnlyTickedFoldersAreWalked)
{
    const long long docs = m_raw->Add(-1, kDRFileTypeFolder, "Docs", 0, 0);
    const long long pics = m_raw->Add(-1, kDRFileTypeFolder, "Pics", 0, 0);
    m_raw->Add(docs, kDRFileTypeFile, "skip.txt", 3, 100);
    m_raw->Add(pics, kDRFileTypeFile, "keep.jpg", 4, 200);
    m_raw->Add(-1, kDRFileTypeFile, "top.txt", 5, 300);
    Build();
    // Everything ticked, then the root, the volume and Docs unticked again.
    for (Item* item : m_views.pathTree.Subtree())
        if (item->text.rfind("Pics", 0) != 0) item->check = kItemUnchecked;
    Item* volume = nullptr;
    for (Item* item : m_views.pathTree.Subtree())
        if (item->text.rfind("RAW", 0) == 0) volume = item;
    ASSERT_TRUE(volume);
    volume->check = kItemPartlyChecked;                            // a folder partly ticked is walked
    static_cast<tagPATH_ITEM_DATA*>(volume->data)->checkBits = 0;  // but its own file is not ticked

    CTestFolder destination;
    CRecoveryRun run;
    ASSERT_TRUE(run.Run(*m_adapter, destination.Path() + "/", kPathTreeWord, m_views.Info(), 1));
    std::vector<std::string> names;
    for (const auto& file : FilesBelow(destination.Path()))
        names.push_back(file.first.substr(file.first.rfind('/') + 1));
    EXPECT_EQ(names, (std::vector<std::string>{"keep.jpg"}));
}

TEST_F(RecoveryWriterTest, TickedListRowsAreRecoveredUnderTheirPath)
{
    const long long camera = m_raw->Add(-1, kDRFileTypeFolder, "Camera", 0, 0);
    m_raw->Add(camera, kDRFileTypeFile, "one.jpg", 4, 600);
    m_raw->Add(camera, kDRFileTypeFile, "two.jpg", 6, 700);
    Build();
    Item* cameraItem = nullptr;
    for (Item* item : m_views.pathTree.Subtree())
        if (item->text.rfind("Camera", 0) == 0) cameraItem = item;
    ASSERT_TRUE(cameraItem);
    ASSERT_EQ(ShowTreeChild(cameraItem, kTreePath, m_views.Info(), 1, m_adapter.Get()), 0);
    for (int row = 0; row < m_views.list.GetItemCount(); ++row) m_views.list.SetCheck(row, kItemChecked);

    CTestFolder destination;
    CRecoveryRun run;
    ASSERT_TRUE(run.Run(*m_adapter, destination.Path() + "/", kListWord, m_views.Info(), 2));
    const std::map<std::string, std::string> files = FilesBelow(destination.Path());
    EXPECT_EQ(files.at("RAW/Camera/one.jpg"), Bytes(4, 600));
    EXPECT_EQ(files.at("RAW/Camera/two.jpg"), Bytes(6, 700));
}

TEST(RecoveryWriterCopies, EachCandidateStreamGetsAFileOfItsOwn)
{
    const std::string image = SectorImage();
    CScriptedVolume<CThreeCopiesFileSystem> volume(image);
    volume.Raw().Add(-1, kDRFileTypeFile, "a.jpg", 5, 700, true);
    ASSERT_TRUE(volume.ScanAndTickAll());

    CTestFolder destination;
    CRecoveryRun run;
    ASSERT_TRUE(run.Run(volume.Adapter(), destination.Path() + "/", kPathTreeWord, volume.Views(), 1));
    std::map<std::string, std::string> byName;
    for (const auto& file : FilesBelow(destination.Path()))
        byName[file.first.substr(file.first.rfind('/') + 1)] = file.second;
    const std::string content = image.substr(5 * 512, 700);
    EXPECT_EQ(byName, (std::map<std::string, std::string>{
                          {"a.jpg", content}, {"a_Copy_(1).jpg", content}, {"a_Copy_(1)_Copy_(2).jpg", content}}));
    ASSERT_EQ(run.Outcomes().size(), 1u);
    EXPECT_EQ(run.Outcomes()[0].outcome, kOutcomeSuccess);
    EXPECT_EQ(run.Outcomes()[0].extension, MakeFileTypeId("jpg"));
    EXPECT_EQ(run.progress.bytesDone, 700u);
}

// A copy with zeros in place of unreadable data, or shorter than its file,
// is no recovered file: the page must show it as failed.
TEST(RecoveryWriterCopies, DamagedAndShortCopiesAreNoSuccess)
{
    CScriptedVolume<CDamagedFileSystem> volume(SectorImage());
    for (const tagDamageCase& c : kDamageCases) volume.Raw().Add(-1, kDRFileTypeFile, c.name, 2, c.recordBytes);
    ASSERT_TRUE(volume.ScanAndTickAll());
    CTestFolder logFolder;
    const std::string log = logFolder.File("recovery.log");
    ASSERT_TRUE(GetTarskLogger()->Open(log.c_str(), 0));
    GetTarskLogger()->SetLevel(0, 1);

    CTestFolder destination;
    CRecoveryRun run;
    ASSERT_TRUE(
        run.Run(volume.Adapter(), destination.Path() + "/", kPathTreeWord, volume.Views(), std::size(kDamageCases)));
    EXPECT_EQ(run.endState, kTaskFinished);
    std::map<std::string, int32_t> outcomes;
    for (const tagRecoveryOutcome& outcome : run.Outcomes()) outcomes[outcome.name] = outcome.outcome;
    std::map<std::string, std::string> written;
    for (const auto& file : FilesBelow(destination.Path()))
        written[file.first.substr(file.first.rfind('/') + 1)] = file.second;
    GetTarskLogger()->Close();
    std::istringstream lines(FilesBelow(logFolder.Path())["recovery.log"]);
    std::map<std::string, std::string> reasons;
    for (std::string line; std::getline(lines, line);)
        for (const tagDamageCase& c : kDamageCases)
            if (line.find(std::string("\"") + c.name + "\"") != std::string::npos) reasons[c.name] += line;
    for (const tagDamageCase& c : kDamageCases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(outcomes.count(c.name));
        EXPECT_EQ(outcomes[c.name], c.outcome);
        // A partial file stays; one with nothing read does not.
        ASSERT_EQ(written.count(c.name), c.writtenBytes < 0 ? 0u : 1u);
        if (c.writtenBytes >= 0) {
            EXPECT_EQ(written[c.name].size(), static_cast<size_t>(c.writtenBytes));
        }
        if (c.logged)
            EXPECT_NE(reasons[c.name].find(c.logged), std::string::npos) << reasons[c.name];
        else
            EXPECT_EQ(reasons[c.name], "");
    }
}

TEST_F(RecoveryWriterTest, AStopRequestEndsTheWalkBeforeTheNextFile)
{
    const long long docs = m_raw->Add(-1, kDRFileTypeFolder, "Docs", 0, 0);
    m_raw->Add(docs, kDRFileTypeFile, "a.txt", 3, 100);
    Build();
    CTestFolder destination;
    tagRecoverProgessInfo progress;
    std::atomic<bool> stop{true};
    CDRRecoveryWriter writer(*m_adapter, CDRRecoveryDestination(destination.Path()), tagCALLFUNCTIONPARA{kPathTreeWord},
                             m_views.Info(), &progress, &stop);
    EXPECT_EQ(writer.RecoverTree(m_views.pathTree.GetRootItem()), 0);
    EXPECT_EQ(progress.nextIndex.load(), 0u);
    EXPECT_TRUE(FilesBelow(destination.Path()).empty());

    // Between blocks: a stream is left unfinished and says so.
    CDRRefPtr<IDRFileStream> stream = CDRRefPtr<IDRFileStream>::Adopt(CreateBufferIndexStream("abc", 3));
    EXPECT_EQ(writer.CopyStream(1, stream.Get(), 3, 1), CDRRecoveryWriter::eCopy::kStopped);
}

// The destination fills up: the child process may write at most `limit`
// bytes per file, so a 5000-byte file cannot be written whole. A copy cut
// short, or left empty, must not stay under the file's name.
TEST_F(RecoveryWriterTest, AFullDestinationIsReportedAndLeavesNoPartialCopy)
{
    const long long docs = m_raw->Add(-1, kDRFileTypeFolder, "Docs", 0, 0);
    m_raw->Add(docs, kDRFileTypeFile, "big.bin", 2, 5000);
    m_raw->Add(docs, kDRFileTypeFile, "small.bin", 20, 300);
    Build();
    struct tagCase {
        const char* why;
        rlim_t limit;
        int code;  // two outcomes, newest file first: 1 destination full, 2 success, 3 else
    };
    const tagCase kCases[] = {
        {"a copy cut short", 1000, 2 * 4 + 1},
        {"a copy left empty", 0, 1 * 4 + 1},
    };
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.why);
        CTestFolder destination;
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{c.limit, c.limit};
            setrlimit(RLIMIT_FSIZE, &limit);
            tagRecoverProgessInfo progress;
            tagRecoverEntry* slots[2] = {nullptr, nullptr};
            progress.entries = slots;
            progress.capacity = 2;
            tagTreeListInfo views = m_views.Info();
            m_adapter->RecoverFile(tagCALLFUNCTIONPARA{kPathTreeWord}, &views, m_views.pathTree.GetRootItem(),
                                   (destination.Path() + "/").c_str(), &progress, "");
            int code = 0;
            for (tagRecoverEntry* entry : slots) {
                int32_t outcome = 1;
                if (entry) outcome = entry->result;
                code = code * 4 + (outcome == kOutcomeDestinationFull ? 1 : outcome == kOutcomeSuccess ? 2 : 3);
            }
            _exit(code);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.code);
        for (const auto& file : FilesBelow(destination.Path()))
            EXPECT_EQ(file.first.find("big.bin"), std::string::npos) << file.first << " is left";
    }
}

// A recovery killed in the middle of a file, by a signal no program can
// catch: what it leaves in the destination has a part's name, never the
// file's, so no one takes it for the file.
TEST(RecoveryWriterCopies, ARecoveryKilledMidFileLeavesOnlyAPartName)
{
    constexpr int kWaitMs = 30000;
    CScriptedVolume<CStallingFileSystem> volume(SectorImage(), 0x1000000);  // 16 MiB
    volume.Raw().Add(-1, kDRFileTypeFile, "big.bin", 2, 0x600000);          // 6 MiB: copied in 1 MiB blocks
    ASSERT_TRUE(volume.ScanAndTickAll());
    int ends[2] = {-1, -1};
    ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
    CTestFolder destination;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The walk on this thread: a child holds no other thread of its parent's.
        CStallingFileSystem::TellFd() = ends[1];
        tagRecoverProgessInfo progress;
        tagTreeListInfo views = volume.Views();
        volume.Adapter().RecoverFile(tagCALLFUNCTIONPARA{kPathTreeWord}, &views, views.pPathTree->GetRootItem(),
                                     (destination.Path() + "/").c_str(), &progress, "");
        _exit(0);
    }
    close(ends[1]);
    pollfd told{ends[0], POLLIN, 0};
    const bool midFile = poll(&told, 1, kWaitMs) == 1;
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    close(ends[0]);
    ASSERT_TRUE(midFile) << "the recovery never reached the middle of big.bin";
    ASSERT_TRUE(WIFSIGNALED(status));
    const std::map<std::string, std::string> left = FilesBelow(destination.Path());
    EXPECT_EQ(left.size(), 1u);
    for (const auto& file : left) {
        const std::string name = file.first.substr(file.first.rfind('/') + 1);
        EXPECT_TRUE(IsPartName(name)) << file.first;
        EXPECT_EQ(file.second, std::string(0x100000, 'd')) << "the first block, written before the kill";
    }
}

// What /proc tells of a thread: its file-system user id (the last of its
// Uid line) and its effective capabilities.
struct tagThreadRights {
    std::string fsUid;
    std::string capEff;
};

tagThreadRights RightsOf(pid_t thread)
{
    std::ifstream status("/proc/self/task/" + std::to_string(thread) + "/status");
    tagThreadRights rights;
    for (std::string line; std::getline(status, line);) {
        std::istringstream fields(line);
        std::string name;
        fields >> name;
        if (name == "Uid:")
            for (int i = 0; i < 4; ++i) fields >> rights.fsUid;
        if (name == "CapEff:") fields >> rights.capEff;
    }
    return rights;
}

// The rights of the thread that runs `write` into a pipe, read while it is
// inside the write: a block larger than the pipe holds waits there until the
// test reads it.
tagThreadRights RightsWhileWriting(unsigned long long bytes, const std::function<void(int fd)>& write)
{
    constexpr int kWaitMs = 30000;
    int ends[2] = {-1, -1};
    if (pipe2(ends, O_CLOEXEC) != 0) return {};
    std::atomic<pid_t> writer{0};
    std::thread thread([&] {
        writer = static_cast<pid_t>(syscall(SYS_gettid));
        write(ends[1]);
    });
    pollfd readable{ends[0], POLLIN, 0};
    tagThreadRights seen;
    if (poll(&readable, 1, kWaitMs) == 1) seen = RightsOf(writer);
    std::vector<char> sink(0x10000);  // 64 KiB
    for (unsigned long long drained = 0; drained < bytes && poll(&readable, 1, kWaitMs) == 1;) {
        const ssize_t got = read(ends[0], sink.data(), sink.size());
        if (got <= 0) break;
        drained += static_cast<unsigned long long>(got);
    }
    thread.join();
    close(ends[0]);
    close(ends[1]);
    return seen;
}

// Run as root for a user, the recovered data itself is written with the
// user's file-system identity and none of root's capabilities (the blocks a
// file system keeps for root, quotas), not only the file made so.
TEST_F(RecoveryWriterTest, AsRootForAUserEachBlockIsWrittenWithTheUsersRights)
{
    if (geteuid() != 0) GTEST_SKIP() << "only a process run as root acts for another user";
    const std::string nobody = std::to_string(CScopedUserRights::NobodyId());
    struct tagCase {
        const char* why;
        const char* sudoUid;
        std::string fsUid;
        bool capabilities;
    };
    const tagCase kCases[] = {
        {"started for a user", nobody.c_str(), nobody, false},
        {"root logged in itself, into a folder of root's", nullptr, "0", true},
    };
    constexpr unsigned long long kBytes = 0x200000;  // 2 MiB, one block
    const std::string bytes(kBytes, 'w');
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.why);
        CScopedEnv env;
        env.Set("PKEXEC_UID", nullptr);
        env.Set("SUDO_UID", c.sudoUid);
        CTestFolder destination;
        tagRecoverProgessInfo progress;
        CDRRecoveryWriter writer(*m_adapter, CDRRecoveryDestination(destination.Path()),
                                 tagCALLFUNCTIONPARA{kPathTreeWord}, m_views.Info(), &progress, nullptr);
        const CDRRefPtr<IDRFileStream> stream =
            CDRRefPtr<IDRFileStream>::Adopt(CreateBufferIndexStream(bytes.data(), kBytes));
        CDRRecoveryWriter::eCopy copy = CDRRecoveryWriter::eCopy::kWriteFailed;
        const tagThreadRights seen =
            RightsWhileWriting(kBytes, [&](int fd) { copy = writer.CopyStream(fd, stream.Get(), kBytes, 1); });
        EXPECT_EQ(copy, CDRRecoveryWriter::eCopy::kDone);
        EXPECT_EQ(seen.fsUid, c.fsUid);
        ASSERT_FALSE(seen.capEff.empty());
        EXPECT_EQ(seen.capEff.find_first_not_of('0') != std::string::npos, c.capabilities) << seen.capEff;
    }
}

// On a volume that keeps half its blocks for root, a recovery run as root
// for a user stops where the user's own writes would: a file past the user's
// share is a full destination and leaves nothing, as it would for the user.
TEST(RecoveryWriterCopies, AsRootForAUserTheCopyStopsAtTheUsersLimit)
{
    if (geteuid() != 0) GTEST_SKIP() << "only a process run as root acts for another user";
    CReservedExt4Mount volume(0x1400000);  // 20 MiB
    if (volume.Path().empty()) GTEST_SKIP() << volume.Why();
    struct statvfs space {};
    ASSERT_EQ(statvfs(volume.Path().c_str(), &space), 0);
    const unsigned long long userBytes = space.f_bavail * space.f_frsize;
    const unsigned long long rootBytes = space.f_bfree * space.f_frsize;
    ASSERT_LT(userBytes + 0x100000, rootBytes);
    const std::string home = volume.Path() + "/home";
    ASSERT_EQ(mkdir(home.c_str(), 0755), 0);
    ASSERT_TRUE(CScopedUserRights::HandOver(home));
    CScopedEnv env;
    env.Set("PKEXEC_UID", nullptr);
    env.Set("SUDO_UID", std::to_string(CScopedUserRights::NobodyId()).c_str());

    CScriptedVolume<CSizedFileSystem> source(SectorImage(), 0x4000000);  // 64 MiB
    // Past the user's share, within root's.
    source.Raw().Add(-1, kDRFileTypeFile, "big.bin", 2, (userBytes + rootBytes) / 2);
    ASSERT_TRUE(source.ScanAndTickAll());
    CRecoveryRun run;
    ASSERT_TRUE(run.Run(source.Adapter(), home + "/", kPathTreeWord, source.Views(), 1));
    ASSERT_EQ(run.Outcomes().size(), 1u);
    EXPECT_EQ(run.Outcomes()[0].outcome, kOutcomeDestinationFull);
    EXPECT_TRUE(FilesBelow(home).empty());
}

// The destination is removed while the recovery runs (here before it
// starts, with the folder held open): no folder can be made in it any more,
// and every file, in a folder or not, is lost rather than merely failed.
TEST_F(RecoveryWriterTest, FilesOfADestinationRemovedMeanwhileAreLost)
{
    const long long docs = m_raw->Add(-1, kDRFileTypeFolder, "Docs", 0, 0);
    m_raw->Add(docs, kDRFileTypeFile, "a.txt", 3, 100);
    const long long inner = m_raw->Add(docs, kDRFileTypeFolder, "Inner", 0, 0);
    m_raw->Add(inner, kDRFileTypeFile, "b.txt", 5, 200);
    m_raw->Add(-1, kDRFileTypeFile, "top.txt", 7, 50);
    Build();
    CTestFolder outer;
    const std::string removed = outer.File("dated");
    ASSERT_EQ(mkdir(removed.c_str(), 0755), 0);
    tagRecoverProgessInfo progress;
    tagRecoverEntry* slots[8] = {};
    progress.entries = slots;
    progress.capacity = 8;
    std::atomic<bool> stop{false};
    CDRRecoveryWriter writer(*m_adapter, CDRRecoveryDestination(removed), tagCALLFUNCTIONPARA{kPathTreeWord},
                             m_views.Info(), &progress, &stop);
    ASSERT_EQ(rmdir(removed.c_str()), 0);
    writer.RecoverTree(m_views.pathTree.GetRootItem());
    std::map<std::string, int32_t> outcomes;
    for (uint32_t i = 0; i < progress.nextIndex.load() && i < progress.capacity; ++i) {
        ASSERT_NE(slots[i], nullptr);
        outcomes[slots[i]->name] = slots[i]->result;
        delete[] reinterpret_cast<uint8_t*>(slots[i]);
    }
    EXPECT_EQ(outcomes, (std::map<std::string, int32_t>{{"a.txt", kOutcomeDestinationLost},
                                                        {"b.txt", kOutcomeDestinationLost},
                                                        {"top.txt", kOutcomeDestinationLost}}));
    EXPECT_TRUE(FilesBelow(outer.Path()).empty());
}

// The destination is half removed while the recovery runs, as `rm -rf` of
// it does when it cannot remove a folder still being written: a folder made
// for later files goes. A file whose folder is gone, and a folder that can
// no longer be made below it, are lost with the destination, not merely
// failed; files in folders still there are written.
TEST(RecoveryWriterCopies, FilesBelowAFolderRemovedMeanwhileAreLost)
{
    CScriptedVolume<CHookedFileSystem> volume(SectorImage());
    const long long docs = volume.Raw().Add(-1, kDRFileTypeFolder, "Docs", 0, 0);
    volume.Raw().Add(docs, kDRFileTypeFile, "a.txt", 3, 100);
    const long long later = volume.Raw().Add(-1, kDRFileTypeFolder, "Later", 0, 0);
    volume.Raw().Add(later, kDRFileTypeFile, "c.txt", 5, 200);
    const long long deep = volume.Raw().Add(later, kDRFileTypeFolder, "Deep", 0, 0);
    volume.Raw().Add(deep, kDRFileTypeFile, "d.txt", 7, 50);
    ASSERT_TRUE(volume.ScanAndTickAll());
    CTestFolder destination;
    bool removed = false;
    CHookedFileSystem::Hook() = [&](const std::string& name) {
        if (name != "a.txt") return;
        for (const std::string& folder : FoldersBelow(destination.Path()))
            if (folder.size() >= 5 && folder.compare(folder.size() - 5, 5, "Later") == 0)
                removed = std::filesystem::remove_all(destination.Path() + "/" + folder) > 0;
    };
    CRecoveryRun run;
    const bool ran = run.Run(volume.Adapter(), destination.Path() + "/", kPathTreeWord, volume.Views(), 3);
    CHookedFileSystem::Hook() = nullptr;
    ASSERT_TRUE(ran);
    ASSERT_TRUE(removed) << "the folder for later files was made before a.txt was written";
    std::map<std::string, int32_t> outcomes;
    for (const tagRecoveryOutcome& outcome : run.Outcomes()) outcomes[outcome.name] = outcome.outcome;
    EXPECT_EQ(outcomes,
              (std::map<std::string, int32_t>{
                  {"a.txt", kOutcomeSuccess}, {"c.txt", kOutcomeDestinationLost}, {"d.txt", kOutcomeDestinationLost}}));
    std::vector<std::string> leaves;
    for (const auto& file : FilesBelow(destination.Path()))
        leaves.push_back(file.first.substr(file.first.rfind('/') + 1));
    EXPECT_EQ(leaves, std::vector<std::string>{"a.txt"});
}

// A source disk that goes during a recovery, pulled out or no longer
// answering while it keeps its size: what was copied before stays; the file
// being read then and every one after it are lost, none kept with zeros for
// the data that could no longer be read, and the rest not read.
TEST(RecoveryWriterCopies, FilesOfASourceDiskThatWentAreLostNotZeros)
{
    for (const eDiskGoes how : {eDiskGoes::kPulledOut, eDiskGoes::kStopsAnswering}) {
        SCOPED_TRACE(how == eDiskGoes::kPulledOut ? "pulled out" : "stops answering");
        const std::string image = SectorImage();
        const std::vector<std::pair<std::string, long long>> files = {{"a.bin", 2}, {"during.bin", 4}, {"c.bin", 8}};
        const std::map<std::string, long long> sectors(files.begin(), files.end());
        CScriptedVolume<CHookedFileSystem> volume(image);
        for (const auto& [name, sector] : files) volume.Raw().Add(-1, kDRFileTypeFile, name, sector, 700);
        ASSERT_TRUE(volume.ScanAndTickAll());
        const CDRRefPtr<IDRFileHandle> device = CDRRefPtr<IDRFileHandle>::Adopt(volume.Raw().device->GetFileHandle());
        ASSERT_TRUE(device);
        std::vector<std::string> walked;
        CHookedFileSystem::Hook() = [&device, &walked, how](const std::string& name) {
            walked.push_back(name);
            if (name == "during.bin") PullOut(*device, 0, how);
        };
        CTestFolder destination;
        CRecoveryRun run;
        const bool ran = run.Run(volume.Adapter(), destination.Path() + "/", kPathTreeWord, volume.Views(), 3);
        CHookedFileSystem::Hook() = nullptr;
        ASSERT_TRUE(ran);
        // Files walked before the disk went come back whole; the rest are lost.
        std::map<std::string, int32_t> expected;
        std::map<std::string, std::string> kept;
        bool wentYet = false;
        for (const std::string& name : walked) {
            wentYet = wentYet || name == "during.bin";
            expected[name] = wentYet ? kOutcomeSourceLost : kOutcomeSuccess;
            if (!wentYet) kept[name] = image.substr(static_cast<size_t>(sectors.at(name)) * 512, 700);
        }
        ASSERT_EQ(walked.size(), sectors.size());
        ASSERT_TRUE(walked.front() != "during.bin" && walked.back() != "during.bin") << "a file on each side";
        std::map<std::string, int32_t> outcomes;
        for (const tagRecoveryOutcome& outcome : run.Outcomes()) outcomes[outcome.name] = outcome.outcome;
        EXPECT_EQ(outcomes, expected);
        std::map<std::string, std::string> written;
        for (const auto& file : FilesBelow(destination.Path()))
            written[file.first.substr(file.first.rfind('/') + 1)] = file.second;
        EXPECT_EQ(written, kept);
    }
}

// What is done to the finished Docs folder (holding a.txt and b.txt) of a
// recovery while it runs, from outside it.
enum class eTamper {
    kRemoveFolder,  // `rm -rf` of it
    kUnlinkFile,    // a.txt alone is removed, the folder stays
    kRemakeFolder,  // removed and made again, a later file then written there
};

// Files written in a folder of the recovery and gone from it by its end, as
// `rm` of them or of their folder while a later file is written, are told
// as lost at the end, whatever their rows said when they were written; the
// files still there are not, even in a folder that is there again.
TEST(RecoveryWriterCopies, FilesGoneFromAFinishedFolderAreToldLost)
{
    struct tagCase {
        const char* why;
        eTamper tamper;
        const char* when;  // the file being read as it is done
        bool stopAfter;
        std::vector<std::string> rows;  // the files with an outcome
        std::vector<std::string> lost;
    };
    const std::vector<std::string> all = {"a.txt", "b.txt", "c.txt", "d.txt"};
    // clang-format off
    const tagCase kCases[] = {
        {"the folder is removed, the recovery runs to its end", eTamper::kRemoveFolder, "c.txt", false, all, {"a.txt", "b.txt"}},
        {"the folder is removed, the recovery is then stopped", eTamper::kRemoveFolder, "c.txt", true, {"a.txt", "b.txt", "c.txt"}, {"a.txt", "b.txt"}},
        {"one file is removed, its folder stays", eTamper::kUnlinkFile, "c.txt", false, all, {"a.txt"}},
        {"b.txt is written, the folder removed and made again, a.txt written in it", eTamper::kRemakeFolder, "a.txt", false, all, {"b.txt"}},
    };
    // clang-format on
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.why);
        CScriptedVolume<CHookedFileSystem> volume(SectorImage());
        const long long docs = volume.Raw().Add(-1, kDRFileTypeFolder, "Docs", 0, 0);
        volume.Raw().Add(docs, kDRFileTypeFile, "a.txt", 3, 100);
        volume.Raw().Add(docs, kDRFileTypeFile, "b.txt", 4, 100);
        const long long later = volume.Raw().Add(-1, kDRFileTypeFolder, "Later", 0, 0);
        volume.Raw().Add(later, kDRFileTypeFile, "c.txt", 5, 200);
        const long long last = volume.Raw().Add(-1, kDRFileTypeFolder, "Last", 0, 0);
        volume.Raw().Add(last, kDRFileTypeFile, "d.txt", 7, 50);
        ASSERT_TRUE(volume.ScanAndTickAll());
        CTestFolder destination;
        bool done = false;
        std::vector<std::string> walked;
        CHookedFileSystem::Hook() = [&](const std::string& name) {
            walked.push_back(name);
            if (name != c.when) return;
            for (const std::string& folder : FoldersBelow(destination.Path())) {
                if (folder.size() < 4 || folder.compare(folder.size() - 4, 4, "Docs") != 0) continue;
                const std::string path = destination.Path() + "/" + folder;
                if (c.tamper == eTamper::kUnlinkFile)
                    done = unlink((path + "/a.txt").c_str()) == 0;
                else
                    done = std::filesystem::remove_all(path) > 0 &&
                           (c.tamper == eTamper::kRemoveFolder || mkdir(path.c_str(), 0755) == 0);
            }
            if (c.stopAfter) volume.Adapter().GetRecoverState().stopRequested = true;
        };
        CRecoveryRun run;
        const bool ran = run.Run(volume.Adapter(), destination.Path() + "/", kPathTreeWord, volume.Views(), 4);
        CHookedFileSystem::Hook() = nullptr;
        ASSERT_TRUE(ran);
        ASSERT_TRUE(done) << "Docs was made before " << c.when;
        const auto at = std::find(walked.begin(), walked.end(), c.when);
        for (const std::string& name : c.lost)
            ASSERT_NE(std::find(walked.begin(), at, name), at) << name << " was written before " << c.when;
        const std::vector<tagRecoveryOutcome> outcomes = run.Outcomes();
        std::vector<std::string> rows;
        for (const tagRecoveryOutcome& outcome : outcomes) {
            rows.push_back(outcome.name);
            // The one being read when the stop came is not written.
            if (!c.stopAfter || outcome.name != c.when) {
                EXPECT_EQ(outcome.outcome, kOutcomeSuccess) << outcome.name << " as it was written";
            }
        }
        std::sort(rows.begin(), rows.end());
        ASSERT_EQ(rows, c.rows);
        std::vector<std::string> lost;
        for (uint32_t entry : run.progress.lostEntries) lost.push_back(outcomes.at(entry).name);
        std::sort(lost.begin(), lost.end());
        EXPECT_EQ(lost, c.lost);
    }
}

// A ticked folder with no file written below it (an empty one, or one
// holding only empty folders) leaves no folder behind; every folder made
// holds a recovered file below it.
TEST_F(RecoveryWriterTest, FoldersWithNoFileBelowAreNotLeft)
{
    const long long docs = m_raw->Add(-1, kDRFileTypeFolder, "Docs", 0, 0);
    m_raw->Add(docs, kDRFileTypeFile, "report.txt", 3, 100);
    m_raw->Add(-1, kDRFileTypeFolder, "Empty", 0, 0);
    const long long outer = m_raw->Add(-1, kDRFileTypeFolder, "Outer", 0, 0);
    m_raw->Add(outer, kDRFileTypeFolder, "Inner", 0, 0);
    Build();

    CTestFolder destination;
    CRecoveryRun run;
    ASSERT_TRUE(run.Run(*m_adapter, destination.Path() + "/", kPathTreeWord, m_views.Info(), 1));
    const std::map<std::string, std::string> files = FilesBelow(destination.Path());
    ASSERT_EQ(files.size(), 1u);
    const std::string report = files.begin()->first;
    ASSERT_EQ(report.substr(report.rfind('/') + 1), "report.txt");
    for (const std::string& folder : FoldersBelow(destination.Path()))
        EXPECT_EQ(report.rfind(folder + "/", 0), 0u) << folder << " holds no recovered file";
}

// A raw volume with the given files (name, type, first sector, size), every
// one recovered: each file's outcome and each written file's bytes, by name.
struct tagPlainFile {
    const char* name;
    int type;
    long long sector;
    long long size;
};

struct tagPlainRecovery {
    std::map<std::string, int32_t> outcomes;
    std::map<std::string, std::string> written;
};

tagPlainRecovery RecoverPlainVolume(const std::string& image, const std::vector<tagPlainFile>& files)
{
    InitFileParser();
    CScriptedVolume<CPlainFileSystem> volume(image);
    for (const tagPlainFile& file : files) volume.Raw().Add(-1, file.type, file.name, file.sector, file.size);
    tagPlainRecovery recovery;
    EXPECT_TRUE(volume.ScanAndTickAll());
    CTestFolder destination;
    CRecoveryRun run;
    EXPECT_TRUE(run.Run(volume.Adapter(), destination.Path() + "/", kPathTreeWord, volume.Views(),
                        static_cast<unsigned>(files.size())));
    for (const tagRecoveryOutcome& outcome : run.Outcomes()) recovery.outcomes[outcome.name] = outcome.outcome;
    for (const auto& file : FilesBelow(destination.Path()))
        recovery.written[file.first.substr(file.first.rfind('/') + 1)] = file.second;
    return recovery;
}

// Sector 2 still holds a PDF's start; sectors 4 and 5 were overwritten with
// zeros, sector 8 on holds other data.
std::string OverwrittenImage()
{
    std::string image = SectorImage();
    image.replace(2 * 512, 8, "%PDF-1.4");
    image.replace(4 * 512, 2 * 512, std::string(2 * 512, '\0'));
    return image;
}

// A file the scan found by its content signature is checked against it once
// copied: one that no longer starts with that signature (the source was
// overwritten since the scan) is not kept and says so. A file found through
// its directory is not judged by its bytes.
TEST(RecoveryWriterCopies, ACarvedFileWhoseSignatureIsGoneIsNotKept)
{
    const std::string image = OverwrittenImage();
    const tagPlainRecovery recovery = RecoverPlainVolume(image, {{"kept.pdf", kDRFileTypeCarved, 2, 700},
                                                                 {"overwritten.pdf", kDRFileTypeCarved, 8, 700},
                                                                 {"listed.pdf", kDRFileTypeFile, 8, 700}});
    EXPECT_EQ(recovery.outcomes, (std::map<std::string, int32_t>{{"kept.pdf", kOutcomeSuccess},
                                                                 {"overwritten.pdf", kOutcomeSourceChanged},
                                                                 {"listed.pdf", kOutcomeSuccess}}));
    EXPECT_EQ(recovery.written, (std::map<std::string, std::string>{{"kept.pdf", image.substr(2 * 512, 700)},
                                                                    {"listed.pdf", image.substr(8 * 512, 700)}}));
}

// Blocks discarded (TRIM) or wiped read as zeros without any error, under
// records that did not change: such a copy is no file, however it was
// found, and its row says so. A file of zero bytes stays one, a file with
// real bytes and zeros elsewhere is judged as any other, and a document
// whose head alone reads as zeros is kept and told damaged.
TEST(RecoveryWriterCopies, ACopyOfNothingButZerosIsNotKept)
{
    std::string image = OverwrittenImage();
    // Sector 10: a PDF's first sector zeros, its second still its own bytes.
    image.replace(10 * 512, 512, std::string(512, '\0'));
    // Sector 12: real bytes in the first sector, zeros after.
    image.replace(13 * 512, 512, std::string(512, '\0'));
    struct tagCase {
        tagPlainFile file;
        int32_t outcome;
    };
    // clang-format off
    const tagCase kCases[] = {
        {{"zeros.bin", kDRFileTypeFile, 4, 700}, kOutcomeDataZeroed},
        {{"zeros.txt", kDRFileTypeCarved, 4, 700}, kOutcomeDataZeroed},
        {{"zeros.pdf", kDRFileTypeFile, 4, 1024}, kOutcomeDataZeroed},
        {{"head-zeroed.pdf", kDRFileTypeFile, 10, 1024}, kOutcomeHeadZeroed},
        {{"head-zeroed.bin", kDRFileTypeFile, 10, 1024}, kOutcomeSuccess},
        {{"tail-zeroed.bin", kDRFileTypeFile, 12, 1024}, kOutcomeSuccess},
        {{"empty.bin", kDRFileTypeFile, 4, 0}, kOutcomeSuccess},
        {{"kept.pdf", kDRFileTypeCarved, 2, 700}, kOutcomeSuccess},
    };
    // clang-format on
    std::vector<tagPlainFile> files;
    for (const tagCase& c : kCases) files.push_back(c.file);
    const tagPlainRecovery recovery = RecoverPlainVolume(image, files);
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.file.name);
        ASSERT_EQ(recovery.outcomes.count(c.file.name), 1u);
        EXPECT_EQ(recovery.outcomes.at(c.file.name), c.outcome);
        if (c.outcome != kOutcomeSuccess && c.outcome != kOutcomeHeadZeroed) {
            EXPECT_EQ(recovery.written.count(c.file.name), 0u);
            continue;
        }
        ASSERT_EQ(recovery.written.count(c.file.name), 1u);
        EXPECT_EQ(recovery.written.at(c.file.name),
                  image.substr(static_cast<size_t>(c.file.sector) * 512, static_cast<size_t>(c.file.size)));
    }
}

TEST(RecoverTaskStart, ARecordShorterThanTheWholeRecordStartsNothing)
{
    CDRRefPtr<CDRProductAdapter> adapter = MakeTestAdapter();
    std::vector<unsigned char> zeros(sizeof(tagSTARTRECOVERPARA), 0);
    for (const int length : {kStartRecoverParaMinBytes, static_cast<int>(sizeof(tagSTARTRECOVERPARA)) - 1}) {
        SCOPED_TRACE(length);
        EXPECT_EQ(adapter->StartTask(zeros.data(), length, kTaskRecover), nullptr);
    }
}
