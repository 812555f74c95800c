/*
 * Exercises the adapter's per-item services on a small raw disk image: reading file bytes,
 * building detail records, preparing previews (including Office text through a hook), telling text
 * encodings and item kinds apart, and checking whether a save destination lies on the scanned
 * drive. The fixture writes a 32 KiB patterned image and files records at chosen sectors in a
 * CRawImageStore. Build then hands that store to a test scan and waits for the rebuild. Previews
 * take list rows, so RowOf first lists the folder holding a file. TearDown clears the destination
 * describer.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "AdapterScanTest.h"
#include "DiskImageTools.h"
#include "FileSystemCommon/IDRFileStream.h"
#include "ProductAdapter/DRDestinationVolume.h"
#include "ProductAdapter/DRFileDetails.h"
#include "ProductAdapter/DRFolderListing.h"
#include "ProductAdapter/DROfficePreviewHook.h"
#include "ProductAdapter/DRPreviewText.h"
#include "ProductAdapter/DRTreeListRecords.h"
#include "RawImageStore.h"
#include "SlotOverride.h"

using namespace NORV;

namespace {

using Item = CRecordingTreeCtrl::Item;
constexpr uint32_t kRowIdFirst = 2u;
// 64 MiB; huge.jpg is one byte larger, so its preview must be refused.
constexpr unsigned long long kMaxPreviewBytes = 64ull * 1024 * 1024;

std::string PatternImage()
{
    // 64 sectors of 512 bytes is 32768 bytes; byte i is 'A' + (7·i mod 26), so byte 4 is 'C', and
    // a read from the wrong offset shows as different letters unless the error is a multiple of
    // 26.
    std::string image(64 * 512, '\0');
    for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<char>('A' + (i * 7) % 26);
    return image;
}

// Far beyond the 32 KiB image, so records may sit past its end.
constexpr unsigned long long kClaimedVolumeBytes = 0x10000000;  // 256 MiB

class ItemsTest : public CAdapterScanTest {
protected:
    void SetUp() override
    {
        CAdapterScanTest::SetUp();
        m_image = PatternImage();
        // The volume claims more than the image holds, as a copy cut short
        // does, so a file above the preview's limit can be filed in it.
        m_raw = std::make_unique<CRawImageStore>(m_folder.File("raw.img"), m_image, kFileSystemUnknown,
                                                 kClaimedVolumeBytes);
        // ASSERT in SetUp stops the test before any check runs against a store that did not open.
        ASSERT_TRUE(m_raw->Ready());
    }
    void TearDown() override
    {
        // Cleared so that later tests do not see this file's describer.
        SetDestinationDescriber(nullptr);
        CAdapterScanTest::TearDown();
    }
    void Build()
    {
        // The raw store becomes the data the next scan returns.
        m_scanning.nextData = m_raw->store;
        ASSERT_TRUE(StartTestScan(*m_adapter, m_device.Get(), m_views));
        ASSERT_TRUE(WaitForRebuild(*m_adapter));
    }
    // Lists the folder holding `name` and gives that file's row.
    int RowOf(const std::string& name)
    {
        for (Item* item : m_views.pathTree.Subtree()) {
            // A nonzero answer means the item was not listed into m_views.list and is skipped.
            if (ShowTreeChild(item, kTreePath, m_views.Info(), 1, m_adapter.Get()) != 0) continue;
            const std::vector<std::string> rows = m_views.list.Column(0);
            // The row index belongs to the listing last shown, so it is valid only while that
            // folder stays listed; -1 means no listed folder held the name.
            for (size_t i = 0; i < rows.size(); ++i)
                if (rows[i] == name) return static_cast<int>(i);
        }
        return -1;
    }
    // Writes text at sector 8 and files it as `name`.
    void AddText(const std::string& name, const std::string& text)
    {
        // Written both to the in-memory copy and to the image file at byte 4096, so that
        // comparisons and adapter reads agree; every text file lands at sector 8, so only one can
        // exist at a time.
        m_image.replace(8 * 512, text.size(), text);
        WriteFileBytes(m_folder.File("raw.img"), 8 * 512, std::vector<uint8_t>(text.begin(), text.end()));
        m_raw->Add(-1, kDRFileTypeFile, name, 8, text.size());
    }

    CTestFolder m_folder;
    std::string m_image;
    std::unique_ptr<CRawImageStore> m_raw;
    const CSlotOverride<DROfficePreviewText> m_officePreview{&GetOfficePreviewText, &SetOfficePreviewText};
};

struct tagPreview {
    // -2 marks a field the preview never wrote; the destructor frees data with delete[], so a
    // preview buffer must come from new[].
    int result = -2;
    unsigned char* data = nullptr;
    int kind = -2;
    int length = -2;
    ~tagPreview() { delete[] data; }
};

}  // namespace

TEST(PreviewText, KindsByMarkAndFirstDecidingBytes)
{
    struct tagCase {
        const char* why;
        std::string bytes;
        int expected;
    };
    const tagCase kCases[] = {
        {"UTF-8 mark", "\xEF\xBB\xBFtext", kPreviewKindUtf8},
        {"UTF-16 little-endian mark", std::string("\xFF\xFEt\0e\0", 6), kPreviewKindUtf16Le},
        {"UTF-16 big-endian mark", std::string("\xFE\xFF\0t\0e", 6), kPreviewKindUtf16Be},
        {"pure ASCII", "just words here", kPreviewKindPlainText},
        {"two-byte sequence then ASCII", "caf\xC3\xA9 and more", kPreviewKindPlainText},
        {"three-byte sequence near the start", "ab\xE4\xB8\xAD text", kPreviewKindUtf8},
        {"GB2312 bytes", "ab\xB0\xA1 text", kPreviewKind8Bit},
        {"a lead byte without continuation", "ab\xC3z text", kPreviewKind8Bit},
        {"two bytes only: no scan", "\xB0\xA1", kPreviewKindPlainText},
        {"a deciding byte in the last two is not looked at", "abc\xB0\xA1", kPreviewKindPlainText},
        {"a three-byte lead at the very end stays in bounds", "abc\xE4\xB8", kPreviewKindPlainText},
    };
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(
            DetectTextKind(reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size(), nullptr, nullptr),
            c.expected);
    }
    // A stop answer other than 1 ends the scan with the kind found so far.
    int asked = 0;
    // The deciding bytes start at offset 100, behind 100 plain letters.
    const std::string late = std::string(100, 'a') + "\xB0\xA1zz";
    EXPECT_EQ(DetectTextKind(
                  reinterpret_cast<const unsigned char*>(late.data()), late.size(),
                  [](void* c) { return ++*static_cast<int*>(c) < 10 ? 1 : 0; }, &asked),
              kPreviewKindPlainText);
    // The callback answered 1 nine times and 0 on the tenth call, which ended the scan before
    // offset 100, so the kind stays plain text.
    EXPECT_EQ(asked, 10);
}

TEST(FileDetails, ItemKindsByTypeCode)
{
    // Pairs of type code and expected item kind; codes 1 and 200 are not matched and fall to 6,
    // like 4 and 7.
    const std::pair<unsigned long long, int32_t> kCases[] = {{3, 5}, {4, 6},  {5, 4},  {6, 4}, {7, 6},  {8, 4},
                                                             {9, 4}, {10, 1}, {11, 2}, {1, 6}, {200, 6}};
    for (const auto& c : kCases) EXPECT_EQ(ItemKindOfType(c.first), c.second) << c.first;
}

TEST_F(ItemsTest, ReadFileBufKeepsToTheCallersBuffer)
{
    // 1000 bytes starting at sector 4, which is byte 2048 of the image.
    const long long id = m_raw->Add(-1, kDRFileTypeFile, "data.bin", 4, 1000);
    Build();
    struct tagCase {
        const char* why;
        unsigned long long id;
        unsigned long long bufferBytes;
        unsigned long long from;
        unsigned long long to;
        int expected;
    };
    const unsigned long long file = static_cast<unsigned long long>(id);
    // From 990 to 1050 reads 10 bytes because the file ends at 1000; a start past the end reads 0,
    // while a reversed range, a 4 GiB range or an unknown id gives -1.
    const tagCase kCases[] = {
        {"a range inside the file", file, 64, 10, 60, 50},
        {"the buffer is shorter than the range", file, 16, 0, 60, 16},
        {"the range runs past the end", file, 64, 990, 1050, 10},
        {"a range starting past the end", file, 64, 2000, 2010, 0},
        {"to below from", file, 64, 60, 10, -1},
        {"a range of 4 GiB", file, 64, 0, 4ull << 30, -1},
        {"no such file", 99999, 64, 0, 10, -1},
    };
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.why);
        // Eight extra 0xEE bytes past bufferBytes reveal any write beyond what the caller allowed.
        std::vector<unsigned char> buffer(c.bufferBytes + 8, 0xEE);
        const int read = m_adapter->ReadFileBuf(c.id, buffer.data(), c.bufferBytes, c.from, c.to);
        EXPECT_EQ(read, c.expected);
        const size_t got = read > 0 ? static_cast<size_t>(read) : 0;
        EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + static_cast<long>(got)),
                  m_image.substr(4 * 512 + c.from, got));
        for (size_t i = got; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], 0xEE) << "byte " << i << " was written";
    }
    CDRRefPtr<IDRFileStream> stream = CDRRefPtr<IDRFileStream>::Adopt(m_adapter->GetStream(file));
    ASSERT_TRUE(stream);
    // The stream reports the full 1000 bytes, whatever the earlier reads did.
    EXPECT_EQ(stream->GetSize(), 1000);
}

TEST_F(ItemsTest, DetailRecordsCarryTheDeletedMarkOnlyForDeletedFiles)
{
    const long long live = m_raw->Add(-1, kDRFileTypeFile, "live.txt", 4, 10);
    const long long gone = m_raw->Add(-1, kDRFileTypeFile, "gone.txt", 5, 20, true);
    Build();
    tagSTD_FILEINFO info;
    // 0xAB is preset so the check shows that a live file leaves deletedType as it was.
    info.deletedType = 0xAB;
    ASSERT_EQ(m_adapter->FileInfoFdt2Std(&info, static_cast<unsigned long long>(live)), 0);
    EXPECT_EQ(info.deletedType, 0xAB);
    EXPECT_EQ(std::string(info.name), "live.txt");
    EXPECT_EQ(info.size, 10u);
    EXPECT_EQ(info.position, 4u);
    EXPECT_EQ(info.fileId, static_cast<uint64_t>(live));
    tagSTD_FILEINFO deleted;
    ASSERT_EQ(m_adapter->FileInfoFdt2Std(&deleted, static_cast<unsigned long long>(gone)), 0);
    // For a deleted file, deletedType is set to the record's type.
    EXPECT_EQ(deleted.deletedType, deleted.type);
    EXPECT_NE(deleted.type, 0);
    EXPECT_EQ(m_adapter->FileInfoFdt2Std(&deleted, 99999), -1);

    // A deleted-files folder whose mirrored path item has no record.
    tagGROUP_ITEM_DATA orphan;
    // A folder item whose source points to an empty path item, so no record can be found through
    // it; -1 results for the deleted tree and for tree type 0.
    Item pathItem;
    orphan.source = &pathItem;
    EXPECT_EQ(m_adapter->GetStdFileInfo(&orphan, info, kTreeDeleted, m_views.Info()), -1);
    EXPECT_EQ(m_adapter->GetStdFileInfo(&orphan, info, static_cast<E_TREE_TYPE>(0), m_views.Info()), -1);
}

TEST_F(ItemsTest, PreviewsOfEachKind)
{
    m_raw->Add(-1, kDRFileTypeFile, "photo.jpg", 2, 900);
    m_raw->Add(-1, kDRFileTypeFile, "clip.mp4", 2, 900);
    // Lies beyond the 32 KiB image but inside the 256 MiB the volume claims.
    m_raw->Add(-1, kDRFileTypeFile, "huge.jpg", 2, kMaxPreviewBytes + 1);
    // photo.jpg, clip.mp4 and letter.docx all start at sector 2 and share its bytes.
    m_raw->Add(-1, kDRFileTypeFile, "letter.docx", 2, 300);
    AddText("notes.txt", "plain caf\xC3\xA9 then \xE4\xB8\xAD end");
    Build();
    const tagCALLFUNCTIONPARA layout{kRowIdFirst};

    tagPreview picture;
    const int photo = RowOf("photo.jpg");
    ASSERT_GE(photo, 0);
    EXPECT_EQ(m_adapter->InitPreView(photo, layout, m_views.Info()), 4);
    picture.result = m_adapter->PrePareForPreview(photo, layout, m_views.Info(), picture.data, picture.kind,
                                                  picture.length, nullptr, nullptr);
    EXPECT_EQ(picture.result, 0);
    EXPECT_EQ(picture.kind, kPreviewKindPicture);
    ASSERT_EQ(picture.length, 900);
    // The picture data is the 900 bytes from byte 1024 of the image.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(picture.data), 900), m_image.substr(2 * 512, 900));

    tagPreview text;
    const int notes = RowOf("notes.txt");
    ASSERT_GE(notes, 0);
    EXPECT_EQ(m_adapter->PrePareForPreview(notes, layout, m_views.Info(), text.data, text.kind, text.length, nullptr,
                                           nullptr),
              0);
    // The three-byte sequence at offset 17 of notes.txt makes it UTF-8, though the two-byte one at
    // offset 9 alone would not.
    EXPECT_EQ(text.kind, kPreviewKindUtf8);

    tagPreview video;
    const int clip = RowOf("clip.mp4");
    ASSERT_GE(clip, 0);
    EXPECT_EQ(m_adapter->PrePareForPreview(clip, layout, m_views.Info(), video.data, video.kind, video.length, nullptr,
                                           nullptr),
              0);
    EXPECT_EQ(video.kind, kPreviewKindNone);
    EXPECT_EQ(video.data, nullptr);
    // No preview for video: data stays null and length keeps its -2.
    EXPECT_EQ(video.length, -2);

    tagPreview huge;
    const int big = RowOf("huge.jpg");
    ASSERT_GE(big, 0);
    EXPECT_EQ(
        m_adapter->PrePareForPreview(big, layout, m_views.Info(), huge.data, huge.kind, huge.length, nullptr, nullptr),
        -1);
    EXPECT_EQ(huge.data, nullptr);

    // Without an Office reader a document has no preview; with one its text.
    const int letter = RowOf("letter.docx");
    ASSERT_GE(letter, 0);
    SetOfficePreviewText(nullptr);
    tagPreview none;
    EXPECT_EQ(m_adapter->PrePareForPreview(letter, layout, m_views.Info(), none.data, none.kind, none.length, nullptr,
                                           nullptr),
              0);
    EXPECT_EQ(none.kind, kPreviewKindNone);
    SetOfficePreviewText(
        [](const unsigned char*, size_t size, int type, unsigned long long, DRPreviewStop, void*, std::string& out) {
            // Answers only for Office 2007 content of exactly 300 bytes, so "hello" shows that the
            // adapter passed the whole file with that type.
            out = type == kPreviewOffice2007 && size == 300 ? "hello" : "";
            return true;
        });
    tagPreview office;
    EXPECT_EQ(m_adapter->PrePareForPreview(letter, layout, m_views.Info(), office.data, office.kind, office.length,
                                           nullptr, nullptr),
              0);
    EXPECT_EQ(office.kind, kPreviewKindUtf8);
    ASSERT_EQ(office.length, 5) << "the terminating zero is no character of the text";
    // The length counts 5 characters, yet the buffer holds at least two zero bytes after them, as
    // the 7-byte comparison checks.
    EXPECT_EQ(std::memcmp(office.data, "hello\0\0", 7), 0);
    SetOfficePreviewText(
        [](const unsigned char*, size_t, int, unsigned long long, DRPreviewStop, void*, std::string&) { return true; });
    tagPreview empty;
    EXPECT_EQ(m_adapter->PrePareForPreview(letter, layout, m_views.Info(), empty.data, empty.kind, empty.length,
                                           nullptr, nullptr),
              0);
    EXPECT_EQ(empty.kind, kPreviewKindUtf8);
    EXPECT_EQ(empty.data, nullptr);
    EXPECT_EQ(empty.length, -2);

    EXPECT_EQ(m_adapter->InitPreView(9999, layout, m_views.Info()), -1);
}

namespace {

// What the fake describer says of every path; false: nothing is known of it.
tagDestinationVolume g_destination;
// What FakeDescriber returns; false means nothing is known of the path.
bool g_known = true;

bool FakeDescriber(const char*, tagDestinationVolume& out)
{
    out = g_destination;
    return g_known;
}

diskarb::StorageTrace TracedTo(uint64_t device, uint64_t inode)
{
    // One extent from offset 0 to the end of the given device and inode.
    const diskarb::StorageExtent whole{device, inode, 0, diskarb::StorageExtent::kToTheEnd};
    return diskarb::StorageTrace{diskarb::eStorageKind::kTraced, {whole}};
}

tagDestinationVolume Destination(diskarb::StorageTrace storage, bool described, unsigned char ids)
{
    tagDestinationVolume d;
    d.storage = std::move(storage);
    d.described = described;
    d.fileSystem = 687;
    // The same byte fills all three 16-byte identifiers; 0 gives a volume with no identifiers.
    std::memset(d.volumeId, ids, 16);
    std::memset(d.mediaId, ids, 16);
    std::memset(d.deviceId, ids, 16);
    return d;
}

}  // namespace

TEST_F(ItemsTest, TheSameDriveCheckAsksTheKernelAndFailsClosed)
{
    Build();
    struct stat image {};
    // The scanned image's device and inode, so a destination traced to them counts as lying inside
    // the image.
    ASSERT_EQ(stat(s_image.c_str(), &image), 0);
    SetDestinationDescriber(&FakeDescriber);
    const diskarb::StorageTrace noDisk{diskarb::eStorageKind::kNoBlockDevice, {}};
    const diskarb::StorageTrace unknown;
    // makedev(4095, 1) is a device other than the image's.
    const diskarb::StorageTrace otherDisk = TracedTo(makedev(4095, 1), 0);
    struct tagCase {
        const char* why;
        bool known;
        tagDestinationVolume destination;
        int same;
        long long kind;
    };
    // clang-format off
    const tagCase kCases[] = {
        {"nothing is known of the path", false, Destination(unknown, false, 0), kSavePathCannotTell, -7},
        {"another disk", true, Destination(otherDisk, true, 0x11), 0, 8},
        // Without udev data nothing has identifiers: the kernel still tells the drives apart.
        {"another disk without identifiers", true, Destination(otherDisk, true, 0), 0, 8},
        {"no disk behind it (tmpfs, a share)", true, Destination(noDisk, false, 0), 0, -7},
        // A loop device or FUSE mount of the scanned image.
        {"inside the scanned image", true,
         Destination(TracedTo(image.st_dev, image.st_ino), false, 0), 1, -7},
        {"a volume the kernel cannot trace", true, Destination(unknown, true, 0x11), kSavePathCannotTell, 8},
    };
    // clang-format on
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.why);
        g_known = c.known;
        g_destination = c.destination;
        int same = -1;
        long long kind = -7;
        char path[] = "/somewhere/else";
        EXPECT_EQ(m_adapter->IsSavePathSameAsScanDrive(path, nullptr, nullptr, same, kind), c.same);
        // same is filled with the same value the call returns.
        EXPECT_EQ(same, c.same);
        EXPECT_EQ(kind, c.kind);
    }
    tagPathValidInfo valid;
    // With all-null arguments, IsSavePathValid still answers true.
    EXPECT_TRUE(m_adapter->IsSavePathValid(nullptr, nullptr, nullptr, valid));
}

TEST_F(ItemsTest, WithoutAScanEveryDestinationIsRefused)
{
    // No Build here, so the adapter holds no scan.
    SetDestinationDescriber(&FakeDescriber);
    g_known = true;
    g_destination = Destination(TracedTo(makedev(4095, 1), 0), true, 0x11);
    int same = -1;
    long long kind = -7;
    char path[] = "/somewhere/else";
    // Where nothing was scanned, whether the folder lies on it cannot be told.
    EXPECT_EQ(m_adapter->IsSavePathSameAsScanDrive(path, nullptr, nullptr, same, kind), kSavePathCannotTell);
    EXPECT_EQ(same, kSavePathCannotTell);
}
