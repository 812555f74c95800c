/*
 * Checks volume probing from two sides: images made by the real formatting tools, whose type,
 * label and identifier `ProbeVolume` must report, and boot sectors or small in-memory volumes
 * where one field at a time is overwritten with `PutLe`. For each damaged field the matching
 * view's `Check` must name the broken rule, and the probe must either reject the sector or, where
 * only the path to the label is hurt, still answer with a fallback label or none. `Fat32Volume`,
 * `ExfatVolume` and `NtfsVolume` build 64 KiB volumes whose labels sit at offsets worked out in
 * their comments, so the damage cases can aim at the exact fields the label search follows.
 */
#include "VolumeProbe.h"

#include <gtest/gtest.h>

#include <cstring>

#include "ApfsSuperblockView.h"
#include "BootSectors.h"
#include "DiskImageTools.h"
#include "ExfatBootView.h"
#include "Fat32BootView.h"
#include "NtfsBootView.h"
#include "NtfsRecordView.h"
#include "PutBytes.h"

using namespace diskarb;

namespace {

constexpr uint64_t kMiB = 1024 * 1024;

// Each byte becomes two lowercase digits, high nibble first, so byte 0xCD gives "cd" and the text
// is twice as long as the identifier.
std::string Hex(const Identifier& id)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (uint8_t b : id) {
        text += kDigits[b >> 4];
        text += kDigits[b & 15];
    }
    return text;
}

// Gives whatever `ProbeVolume` answers for the file's bytes read through `CFileByteSource`.
std::optional<VolumeInfo> ProbeFile(const std::string& path)
{
    CFileByteSource file(path);
    return ProbeVolume(file);
}

// "@" in an argument vector stands for the image.
std::vector<std::string> WithImage(std::vector<std::string> argv, const std::string& image)
{
    // Only whole arguments equal to "@" are replaced; an argument that merely contains "@" stays
    // as it is, and the caller's vector is untouched because it is taken by value.
    for (std::string& arg : argv)
        if (arg == "@") arg = image;
    return argv;
}

TEST(VolumeProbe, FileSystemsMadeByTheirTools)
{
    struct Case {
        const char* why;
        uint64_t sizeBytes;
        std::vector<std::string> mkfs;
        std::vector<std::string> setSerial;
        std::string type;
        std::string label;
        // Serials come back in their stored little-endian byte order, then zero-filled to 16
        // bytes: FAT32 "1234ABCD" reads "cdab3412" and NTFS "0123456789ABCDEF" reads
        // "efcdab8967452301".
        std::string uuidHex;
    };
    // clang-format off
    const Case kCases[] = {
        {"FAT32", 8 * kMiB, {"mkfs.vfat", "-F", "32", "-n", "FOTOS", "-i", "1234ABCD", "@"}, {},
         "MS-DOS (FAT32)", "FOTOS", "cdab3412000000000000000000000000"},
        {"exFAT", 8 * kMiB, {"mkfs.exfat", "-L", "Kamera \xC3\xA4", "@"}, {"tune.exfat", "-I", "0x89ABCDEF", "@"},
         "ExFAT", "Kamera \xC3\xA4", "efcdab89000000000000000000000000"},
        {"NTFS", 4 * kMiB, {"mkntfs", "-q", "-F", "-f", "-L", "Daten \xE2\x82\xAC", "@"},
         {"ntfslabel", "--new-serial=0123456789ABCDEF", "@"}, "NTFS", "Daten \xE2\x82\xAC",
         "efcdab89674523010000000000000000"},
        // The container UUID is stored in the order its text is written.
        {"APFS", 128 * kMiB, {"mkapfs", "-U", "01234567-89AB-CDEF-0123-456789ABCDEF", "@"}, {}, "APFS", "",
         "0123456789abcdef0123456789abcdef"},
    };
    // clang-format on
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        // A fresh folder per case keeps one tool's image from being probed as another's.
        CTestFolder dir;
        std::string image = dir.File("volume.img");
        ASSERT_TRUE(MakeSparseFile(image, c.sizeBytes));
        ASSERT_TRUE(RunTool(WithImage(c.mkfs, image)));
        // FAT32 and APFS set their identifiers in the formatting step, so they have no second
        // tool.
        if (!c.setSerial.empty()) {
            ASSERT_TRUE(RunTool(WithImage(c.setSerial, image)));
        }
        std::optional<VolumeInfo> info = ProbeFile(image);
        ASSERT_TRUE(info.has_value());
        EXPECT_EQ(info->type, c.type);
        EXPECT_EQ(info->label, c.label);
        EXPECT_EQ(Hex(info->uuid), c.uuidHex);
    }
}

TEST(VolumeProbe, Fat32LabelOfTheRootDirectoryWins)
{
    CTestFolder dir;
    std::string image = dir.File("fat.img");
    ASSERT_TRUE(MakeFileSystemImage(image, "fat32", 8 * kMiB, "NEWNAME"));
    const std::string stale = "OLDNAME    ";
    // Offset 71 is the 11-byte label field of the FAT32 boot sector, so the padded "OLDNAME" makes
    // the boot sector disagree with the root directory's label entry.
    ASSERT_TRUE(WriteFileBytes(image, 71, std::vector<uint8_t>(stale.begin(), stale.end())));
    std::optional<VolumeInfo> renamed = ProbeFile(image);
    ASSERT_TRUE(renamed.has_value());
    EXPECT_EQ(renamed->label, "NEWNAME");

    // Remaking the image without a label checks that the boot sector's placeholder name is not
    // passed on as a label.
    ASSERT_TRUE(MakeFileSystemImage(image, "fat32", 8 * kMiB, ""));
    std::optional<VolumeInfo> unnamed = ProbeFile(image);
    ASSERT_TRUE(unnamed.has_value());
    EXPECT_EQ(unnamed->label, "") << "NO NAME in the boot sector is no label";
}

TEST(VolumeProbe, NtfsWithATornVolumeRecordKeepsItsKind)
{
    CTestFolder dir;
    std::string image = dir.File("ntfs.img");
    ASSERT_TRUE(MakeFileSystemImage(image, "ntfs", 4 * kMiB, "Daten"));
    // Find $Volume (record 3) the way the probe does and tear its first sector's tail.
    std::vector<uint8_t> boot = ReadFileBytes(image, 0, 512);
    std::optional<CNtfsBootView> view = CNtfsBootView::From(ByteSpan(boot));
    ASSERT_TRUE(view.has_value());
    // The $Volume record lies at MFT cluster times cluster size plus three records; with the MFT
    // at cluster 4, 4 KiB clusters and 1 KiB records that is 16384 + 3072 = 19456.
    const uint64_t record = view->MftCluster() * view->ClusterBytes() + 3 * view->RecordBytes();
    ASSERT_EQ(ReadFileBytes(image, record, 4), (std::vector<uint8_t>{'F', 'I', 'L', 'E'}));
    // Bytes 510 and 511 end the record's first sector and must repeat the update sequence's check
    // value; DE AD breaks that match.
    ASSERT_TRUE(WriteFileBytes(image, record + 510, {0xDE, 0xAD}));
    const std::vector<uint8_t> torn = ReadFileBytes(image, record, static_cast<size_t>(view->RecordBytes()));
    EXPECT_EQ(CNtfsRecordView::Check(ByteSpan(torn)), eNtfsRecordCheck::TornSector);
    std::optional<VolumeInfo> info = ProbeFile(image);
    ASSERT_TRUE(info.has_value());
    // The kind survives because it comes from the boot sector; only the label, read from the torn
    // record, is lost.
    EXPECT_EQ(info->kind, "ntfs");
    EXPECT_EQ(info->label, "");
}

// One damaged field on a fresh sound copy, and the rule its view names.
template <typename Reason>
struct DamagedField {
    const char* why;
    size_t offset;
    size_t width;  // bytes of the field; 0 leaves the sound copy
    uint64_t value;
    Reason expected;
};

// Each row fails View::Check for the row's reason, and the probe answers
// `kind` for exactly the rows the view accepts.
template <typename View, typename Reason>
void ExpectBootChecks(const std::vector<uint8_t>& sound, const char* kind,
                      const std::vector<DamagedField<Reason>>& cases)
{
    for (const DamagedField<Reason>& c : cases) {
        SCOPED_TRACE(c.why);
        // Each row starts from an untouched copy, so one row's damage never leaks into the next.
        std::vector<uint8_t> bytes = sound;
        PutLe(bytes, c.offset, c.value, c.width);
        EXPECT_EQ(View::Check(ByteSpan(bytes)), c.expected);
        // The view is checked before padding, so it judges exactly the sector as built; the probe
        // then reads the padded copy.
        bytes.resize(64 * 1024, 0);  // room for the label searches, which find nothing
        CMemoryByteSource source{ByteSpan(bytes)};
        std::optional<VolumeInfo> info = ProbeVolume(source);
        // The probe must answer exactly for the rows the view accepts, so any sector the view
        // rejects must also be rejected by the probe.
        EXPECT_EQ(info.has_value(), c.expected == Reason::Ok);
        if (info) {
            EXPECT_EQ(info->kind, kind);
        }
    }
}

TEST(Fat32BootView, ChecksNameTheDamagedField)
{
    using R = eFat32BootCheck;
    // Offsets are the FAT32 boot fields: 11 bytes per sector, 13 sectors per cluster, 14 reserved
    // sectors, 16 number of FATs, 17 root entries, 22 16-bit FAT size, 32 32-bit sector count, 36
    // 32-bit FAT size; a nonzero field that only FAT16 uses rejects the sector.
    ExpectBootChecks<CFat32BootView, R>(MakeFat32Boot(), "msdos",
                                        {
                                            {"sound", 0, 0, 0, R::Ok},
                                            {"without 55 AA", 510, 1, 0, R::NoBootSignature},
                                            {"no jump to boot code", 0, 1, 0, R::NoJump},
                                            {"sector of 0 bytes", 11, 2, 0, R::BadSectorSize},
                                            {"sector of 1000 bytes", 11, 2, 1000, R::BadSectorSize},
                                            {"cluster of 0 sectors", 13, 1, 0, R::BadClusterSize},
                                            {"cluster of 3 sectors", 13, 1, 3, R::BadClusterSize},
                                            {"no reserved sectors", 14, 2, 0, R::NoReservedSectors},
                                            {"no FAT", 16, 1, 0, R::NoFats},
                                            {"fixed root directory: FAT16", 17, 2, 512, R::FixedRootDirectory},
                                            {"16-bit FAT size: FAT16", 22, 2, 200, R::SmallFatSize},
                                            {"no 32-bit FAT size", 36, 4, 0, R::NoFatSize},
                                            {"no sector count at all", 32, 4, 0, R::NoSectorCount},
                                        });
}

TEST(ExfatBootView, ChecksNameTheDamagedField)
{
    using R = eExfatBootCheck;
    // Byte 108 is the sector size as a power of two, so 8 means 256 bytes and 13 means 8 KiB, and
    // both are refused; byte 110 is the number of FATs, where 0 and 3 are refused.
    ExpectBootChecks<CExfatBootView, R>(MakeExfatBoot(), "exfat",
                                        {
                                            {"sound", 0, 0, 0, R::Ok},
                                            {"without 55 AA", 511, 1, 0, R::NoBootSignature},
                                            {"another name", 3, 1, 'F', R::BadName},
                                            {"with an old parameter block", 11, 2, 512, R::OldParameterBlock},
                                            {"sector of 256 bytes", 108, 1, 8, R::BadSectorShift},
                                            {"sector of 8 KiB", 108, 1, 13, R::BadSectorShift},
                                            {"cluster above 32 MiB", 109, 1, 17, R::BadClusterShift},  // 9 + 17 > 25
                                            {"no FAT", 110, 1, 0, R::BadFatCount},
                                            {"three FATs", 110, 1, 3, R::BadFatCount},
                                        });
}

TEST(NtfsBootView, ChecksNameTheDamagedField)
{
    using R = eNtfsBootCheck;
    // Bytes 13 and 64 are sectors per cluster and the record size; 0xF0 read as a signed byte
    // means 2 to the 16th bytes, or 64 KiB, and 8 clusters of the sound sector's 4 KiB make 32
    // KiB, both refused.
    ExpectBootChecks<CNtfsBootView, R>(MakeNtfsBoot(), "ntfs",
                                       {
                                           {"sound", 0, 0, 0, R::Ok},
                                           {"without 55 AA", 510, 1, 0, R::NoBootSignature},
                                           {"another name", 3, 1, 'X', R::BadName},
                                           {"sector of 128 bytes", 11, 2, 128, R::BadSectorSize},
                                           {"cluster of 3 sectors", 13, 1, 3, R::BadClusterSize},
                                           {"cluster size byte that names no size", 13, 1, 0xF3, R::BadClusterSize},
                                           {"record of 0 clusters", 64, 1, 0, R::BadRecordSize},
                                           {"record of 64 KiB", 64, 1, 0xF0, R::BadRecordSize},
                                           {"record of 8 clusters (32 KiB)", 64, 1, 8, R::BadRecordSize},
                                       });
}

TEST(ApfsSuperblockView, ChecksNameTheDamagedField)
{
    using R = eApfsSuperblockCheck;
    // Offset 32 holds the magic, 24 the object type and 36 the block size; blocks of 1 KiB and 128
    // KiB both fail the size check.
    ExpectBootChecks<CApfsSuperblockView, R>(MakeApfsSuperblock(), "apfs",
                                             {
                                                 {"sound", 0, 0, 0, R::Ok},
                                                 {"another magic", 32, 1, 'X', R::BadMagic},
                                                 {"object that is no superblock", 24, 4, 2, R::NotContainerSuperblock},
                                                 {"block of 1 KiB", 36, 4, 1024, R::BadBlockSize},
                                                 {"block of 128 KiB", 36, 4, 128 * 1024, R::BadBlockSize},
                                             });
}

// Each character becomes one little-endian 16-bit unit at off + 2i, so "Vol" takes 6 bytes; a byte
// above 127 becomes a unit from 0x80 to 0xFF.
void PutUtf16(std::vector<uint8_t>& b, size_t off, const std::string& ascii)
{
    for (size_t i = 0; i < ascii.size(); ++i) PutLe16(b, off + 2 * i, static_cast<uint8_t>(ascii[i]));
}

// Every damage case that points far away, such as the MFT at cluster 1000, lands well past these
// 64 KiB, so it tests bounds rather than reading real data.
constexpr size_t kVolumeBytes = 64 * 1024;

// FAT32 with 4 KiB clusters; the root directory (cluster 2) starts at byte
// (32 + 2 x 10) x 512 = 26624 and holds the label entry "ROOTLABEL".
constexpr size_t kFatRootOffset = 26624;
std::vector<uint8_t> Fat32Volume()
{
    std::vector<uint8_t> b = MakeFat32Boot();
    // Ten sectors per FAT puts the root directory at the offset worked out above.
    PutLe32(b, 36, 10);
    // 0x29 marks the extended boot fields present, which makes the label at 71 count as the
    // fallback.
    b[66] = 0x29;
    std::memcpy(b.data() + 71, "BOOTLABEL  ", 11);
    b.resize(kVolumeBytes, 0);
    std::memcpy(b.data() + kFatRootOffset, "ROOTLABEL  ", 11);
    // Attribute 0x08 marks the entry as the volume label; the damage case 0x18 adds the folder
    // bit, and the label then falls back to the boot sector's.
    b[kFatRootOffset + 11] = 0x08;
    return b;
}

// exFAT with 4 KiB clusters, the cluster heap at sector 64 and the root
// directory in cluster 2, whose first entry is the label "Photo".
constexpr size_t kExfatRootOffset = 64 * 512;
std::vector<uint8_t> ExfatVolume()
{
    std::vector<uint8_t> b = MakeExfatBoot();
    // Offsets 88, 92 and 96 are the heap's first sector, the cluster count and the root
    // directory's cluster; cluster 2 is the heap's first cluster, so the root starts at sector 64.
    PutLe32(b, 88, 64);
    PutLe32(b, 92, 100);
    PutLe32(b, 96, 2);
    b.resize(kVolumeBytes, 0);
    // 0x83 is an in-use volume label entry, and the next byte is its length in characters.
    b[kExfatRootOffset] = 0x83;
    b[kExfatRootOffset + 1] = 5;
    // Eleven units are written but the count says five, so the probe must take the count; a count
    // of 0xFF is cut to the 11 that fit, giving "PhotoABCDEF".
    PutUtf16(b, kExfatRootOffset + 2, "PhotoABCDEF");  // 11 units; the count says 5
    // Units after the eleventh are filled with X, so a reader that ran past eleven would show them
    // in the label.
    PutUtf16(b, kExfatRootOffset + 24, "XXXX");        // the entry's reserved bytes
    return b;
}

// NTFS with 4 KiB clusters and 1 KiB records; the MFT at cluster 4, so
// $Volume (record 3) lies at 16384 + 3 x 1024. Its one attribute is a
// resident $VOLUME_NAME "Vol", then the end marker.
constexpr size_t kNtfsRecordOffset = 16384 + 3 * 1024;
std::vector<uint8_t> NtfsVolume()
{
    std::vector<uint8_t> b = MakeNtfsBoot();
    // MFT cluster 4 times 4 KiB clusters puts the MFT at 16384.
    PutLe64(b, 48, 4);
    b.resize(kVolumeBytes, 0);
    const size_t r = kNtfsRecordOffset;
    std::memcpy(b.data() + r, "FILE", 4);
    PutLe16(b, r + 4, 48);  // update sequence at 48: check value, then two saved words
    // Three words: the check value, then one saved word for each of the record's two 512-byte
    // sectors.
    PutLe16(b, r + 6, 3);
    PutLe16(b, r + 20, 56);   // first attribute
    PutLe32(b, r + 24, 112);  // bytes in use
    // The check value 0x0101 stands at 48 and at the end of each sector (510 and 1022), so the
    // fixup matches and the saved words at 50 and 52 stay zero.
    PutLe16(b, r + 48, 0x0101);
    PutLe16(b, r + 510, 0x0101);
    PutLe16(b, r + 1022, 0x0101);
    // The attribute spans 56 to 88, where the end marker follows; its value lies at 56 + 24 = 80,
    // which is where "Vol" is written.
    PutLe32(b, r + 56, 0x60);  // $VOLUME_NAME, 32 bytes, resident
    PutLe32(b, r + 60, 32);
    PutLe32(b, r + 72, 6);  // value: 6 bytes at 24
    PutLe16(b, r + 76, 24);
    PutUtf16(b, r + 80, "Vol");
    PutLe32(b, r + 88, 0xFFFFFFFF);
    return b;
}

// Fields that lead to the label: each damaged one may cost the label, never a
// read outside the volume (the address sanitizer watches).
TEST(VolumeProbe, LabelSearchesSurviveDamagedFields)
{
    struct Case {
        const char* why;
        std::vector<uint8_t> (*make)();
        size_t offset;
        size_t width;  // bytes of the field; 0 leaves the sound copy
        uint64_t value;
        const char* label;
    };
    // When the label entry cannot be reached, FAT32 falls back to the boot sector's "BOOTLABEL",
    // while exFAT and NTFS keep no label in the boot sector and answer "". exFAT clusters start at
    // 2, so cluster 1 is refused, and with 100 clusters the last valid one is 101, so 102 is
    // refused. A cluster shift of 16 over 512-byte sectors gives 32 MiB clusters, which pass the
    // shift limit but run past the 64 KiB volume.
    const Case kCases[] = {
        {"sound FAT32", Fat32Volume, 0, 0, 0, "ROOTLABEL"},
        {"FAT32 root cluster 0", Fat32Volume, 44, 4, 0, "BOOTLABEL"},
        {"FAT32 root cluster past the volume", Fat32Volume, 44, 4, 0x0FFFFFFF, "BOOTLABEL"},
        {"FAT32 largest root cluster", Fat32Volume, 44, 4, 0xFFFFFFFF, "BOOTLABEL"},
        {"FAT32 largest FAT size", Fat32Volume, 36, 4, 0xFFFFFFFF, "BOOTLABEL"},
        {"FAT32 label entry marked as a folder", Fat32Volume, kFatRootOffset + 11, 1, 0x18, "BOOTLABEL"},
        {"sound exFAT", ExfatVolume, 0, 0, 0, "Photo"},
        {"exFAT label count above 11", ExfatVolume, kExfatRootOffset + 1, 1, 0xFF, "PhotoABCDEF"},
        {"exFAT root cluster 1", ExfatVolume, 96, 4, 1, ""},
        {"exFAT root cluster past the cluster count", ExfatVolume, 96, 4, 102, ""},
        {"exFAT largest root cluster", ExfatVolume, 96, 4, 0xFFFFFFFF, ""},
        {"exFAT heap past the volume", ExfatVolume, 88, 4, 0xFFFFFFFF, ""},
        {"exFAT root cluster of 32 MiB running past the volume", ExfatVolume, 109, 1, 16, ""},
        {"sound NTFS", NtfsVolume, 0, 0, 0, "Vol"},
        {"NTFS MFT past the volume", NtfsVolume, 48, 8, 1000, ""},
        {"NTFS largest MFT cluster", NtfsVolume, 48, 8, ~0ull, ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        std::vector<uint8_t> bytes = c.make();
        PutLe(bytes, c.offset, c.value, c.width);
        CMemoryByteSource source{ByteSpan(bytes)};
        std::optional<VolumeInfo> info = ProbeVolume(source);
        // None of these fields is one the boot checks judge, so the volume must still be
        // recognized and only the label may change.
        ASSERT_TRUE(info.has_value()) << "the boot sector itself is sound";
        EXPECT_EQ(info->label, c.label);
    }
}

TEST(VolumeViews, TooFewBytesAreTooShort)
{
    const std::vector<uint8_t> fat = MakeFat32Boot();
    const std::vector<uint8_t> exfat = MakeExfatBoot();
    const std::vector<uint8_t> ntfs = MakeNtfsBoot();
    const std::vector<uint8_t> apfs = MakeApfsSuperblock();
    // 511 bytes is one short of the 512-byte sector these views read; the APFS view needs at least
    // 88 bytes.
    EXPECT_EQ(CFat32BootView::Check(ByteSpan(fat.data(), 511)), eFat32BootCheck::TooShort);
    EXPECT_EQ(CExfatBootView::Check(ByteSpan(exfat.data(), 511)), eExfatBootCheck::TooShort);
    EXPECT_EQ(CNtfsBootView::Check(ByteSpan(ntfs.data(), 511)), eNtfsBootCheck::TooShort);
    EXPECT_EQ(CApfsSuperblockView::Check(ByteSpan(apfs.data(), 87)), eApfsSuperblockCheck::TooShort);
    EXPECT_EQ(CFat32BootView::Check(ByteSpan()), eFat32BootCheck::TooShort);
    EXPECT_FALSE(CFat32BootView::From(ByteSpan()).has_value());

    const std::vector<uint8_t> volume = NtfsVolume();
    const ByteSpan record = ByteSpan(volume).Sub(kNtfsRecordOffset, 1024);
    EXPECT_EQ(CNtfsRecordView::Check(record.Sub(0, 47)), eNtfsRecordCheck::TooShort);
    EXPECT_EQ(CNtfsAttributeView::Check(record.Sub(56, 3)), eNtfsAttributeCheck::TooShort);
    // 23 bytes is one short of the 24-byte header a resident attribute needs before its value.
    EXPECT_EQ(CNtfsAttributeView::Check(record.Sub(56, 23)), eNtfsAttributeCheck::TooShort);
}

// The $Volume record and its attributes: each damaged field is named by the
// record's or the first attribute's check and costs the label, never more.
TEST(NtfsRecordView, ChecksNameTheDamagedFieldAndCostOnlyTheLabel)
{
    using RC = eNtfsRecordCheck;
    using AC = eNtfsAttributeCheck;
    struct Case {
        const char* why;
        size_t offset;  // in the record
        size_t width;
        uint64_t value;
        RC record;
        AC attribute;  // the first attribute's check, where the record passes
        const char* label;
    };
    // A count of 1 leaves no saved word for any sector. Offset 1020 puts the three words past the
    // 1024-byte record. Bytes in use past the record still give "Vol", but 70 bytes in use leaves
    // only 14 bytes of the attribute at 56, too few for its header. Byte 64 is the attribute's
    // non-resident flag.
    const Case kCases[] = {
        {"sound record", 0, 0, 0, RC::Ok, AC::Ok, "Vol"},
        {"not a FILE record", 0, 1, 'B', RC::BadMagic, AC::Ok, ""},
        {"update sequence of the check value alone", 6, 2, 1, RC::BadFixupCount, AC::Ok, ""},
        {"update sequence longer than the record", 6, 2, 0xFFFF, RC::BadFixupCount, AC::Ok, ""},
        {"update sequence past the record", 4, 2, 1020, RC::FixupOutside, AC::Ok, ""},
        {"first sector torn", 510, 2, 0x0202, RC::TornSector, AC::Ok, ""},
        {"last sector torn", 1022, 2, 0x0202, RC::TornSector, AC::Ok, ""},
        {"first attribute past the bytes in use", 20, 2, 0xFFFF, RC::BadFirstAttribute, AC::Ok, ""},
        {"bytes in use past the record", 24, 4, 0xFFFFFFFF, RC::Ok, AC::Ok, "Vol"},
        {"bytes in use cutting the attribute header", 24, 4, 70, RC::Ok, AC::TooShort, ""},
        {"end marker first", 56, 4, 0xFFFFFFFF, RC::Ok, AC::EndMarker, ""},
        {"attribute of length 0", 60, 4, 0, RC::Ok, AC::BadLength, ""},
        {"attribute longer than the record", 60, 4, 0xFFFFFFF0, RC::Ok, AC::BadLength, ""},
        {"value past its attribute", 76, 2, 0xFFFF, RC::Ok, AC::BadValue, ""},
        {"value longer than its attribute", 72, 4, 0xFFFFFFFF, RC::Ok, AC::BadValue, ""},
        {"name kept out of the resident value", 64, 1, 1, RC::Ok, AC::Ok, ""},  // non-resident
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        std::vector<uint8_t> bytes = NtfsVolume();
        PutLe(bytes, kNtfsRecordOffset + c.offset, c.value, c.width);
        const ByteSpan record = ByteSpan(bytes).Sub(kNtfsRecordOffset, 1024);
        EXPECT_EQ(CNtfsRecordView::Check(record), c.record);
        // The attribute check runs only when the record itself is accepted; rows with a record
        // failure expect `AC::Ok` only as a placeholder.
        if (std::optional<CNtfsRecordView> view = CNtfsRecordView::From(record)) {
            EXPECT_EQ(CNtfsAttributeView::Check(view->Attributes()), c.attribute);
        }
        CMemoryByteSource source{ByteSpan(bytes)};
        std::optional<VolumeInfo> info = ProbeVolume(source);
        ASSERT_TRUE(info.has_value()) << "the boot sector itself is sound";
        EXPECT_EQ(info->label, c.label);
    }
}

TEST(VolumeProbe, ShortNamesShowOnlyPrintableAscii)
{
    const uint8_t name[] = {'F', 'O', 0x8E, 'T', 0x01, ' ', ' '};
    // 0x8E and 0x01 each become "?", and the trailing spaces are dropped.
    EXPECT_EQ(ShortNameText(ByteSpan(name, sizeof(name))), "FO?T?");
}

}  // namespace
