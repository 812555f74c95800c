#include "VolumeProbe.h"

#include <gtest/gtest.h>

#include <cstring>

#include "DiskImageTools.h"
#include "PutBytes.h"

using namespace diskarb;

namespace {

constexpr uint64_t kMiB = 1024 * 1024;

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

std::optional<VolumeInfo> ProbeFile(const std::string& path)
{
    CFileByteSource file(path);
    return ProbeVolume(file);
}

// "@" in an argument vector stands for the image.
std::vector<std::string> WithImage(std::vector<std::string> argv, const std::string& image)
{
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
        std::string uuidHex;
    };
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
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        CTestFolder dir;
        std::string image = dir.File("volume.img");
        ASSERT_TRUE(MakeSparseFile(image, c.sizeBytes));
        ASSERT_TRUE(RunTool(WithImage(c.mkfs, image)));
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
    ASSERT_TRUE(WriteFileBytes(image, 71, std::vector<uint8_t>(stale.begin(), stale.end())));
    std::optional<VolumeInfo> renamed = ProbeFile(image);
    ASSERT_TRUE(renamed.has_value());
    EXPECT_EQ(renamed->label, "NEWNAME");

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
    uint64_t clusterBytes = uint64_t{boot[13]} * (boot[11] | (boot[12] << 8));
    uint64_t mft = 0;
    for (int i = 0; i < 8; ++i) mft |= uint64_t{boot[48 + i]} << (8 * i);
    uint64_t record = mft * clusterBytes + 3 * 1024;
    ASSERT_EQ(ReadFileBytes(image, record, 4), (std::vector<uint8_t>{'F', 'I', 'L', 'E'}));
    ASSERT_TRUE(WriteFileBytes(image, record + 510, {0xDE, 0xAD}));
    std::optional<VolumeInfo> info = ProbeFile(image);
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->kind, "ntfs");
    EXPECT_EQ(info->label, "");
}

std::vector<uint8_t> BootSector(const char* oem)
{
    std::vector<uint8_t> b(512, 0);
    b[0] = 0xEB;
    b[1] = 0x58;
    b[2] = 0x90;
    std::memcpy(b.data() + 3, oem, 8);
    b[510] = 0x55;
    b[511] = 0xAA;
    return b;
}

std::vector<uint8_t> Fat32Boot()
{
    std::vector<uint8_t> b = BootSector("MSWIN4.1");
    PutLe16(b, 11, 512);
    b[13] = 8;
    PutLe16(b, 14, 32);
    b[16] = 2;
    PutLe32(b, 32, 100000);
    PutLe32(b, 36, 100);
    PutLe32(b, 44, 2);
    return b;
}

std::vector<uint8_t> ExfatBoot()
{
    std::vector<uint8_t> b = BootSector("EXFAT   ");
    b[1] = 0x76;
    b[108] = 9;
    b[109] = 3;
    b[110] = 1;
    return b;
}

std::vector<uint8_t> NtfsBoot()
{
    std::vector<uint8_t> b = BootSector("NTFS    ");
    PutLe16(b, 11, 512);
    b[13] = 8;
    b[64] = 0xF6;  // 2^10 bytes a record
    return b;
}

std::vector<uint8_t> ApfsSuperblock()
{
    std::vector<uint8_t> b(4096, 0);
    PutLe32(b, 24, 0x80000001);
    std::memcpy(b.data() + 32, "NXSB", 4);
    PutLe32(b, 36, 4096);
    return b;
}

TEST(VolumeProbe, BootSectorChecksRejectDamagedFields)
{
    struct Case {
        const char* why;
        std::vector<uint8_t> (*make)();
        size_t offset;
        size_t width;  // bytes of the field; 0 leaves the sound copy
        uint32_t value;
        const char* kind;  // what the probe answers, nullptr for nothing
    };
    const Case kCases[] = {
        {"sound FAT32", Fat32Boot, 0, 0, 0, "msdos"},
        {"FAT32 sector of 0 bytes", Fat32Boot, 11, 2, 0, nullptr},
        {"FAT32 sector of 1000 bytes", Fat32Boot, 11, 2, 1000, nullptr},
        {"FAT32 cluster of 3 sectors", Fat32Boot, 13, 1, 3, nullptr},
        {"fixed root directory: FAT16", Fat32Boot, 17, 2, 512, nullptr},
        {"16-bit FAT size: FAT16", Fat32Boot, 22, 2, 200, nullptr},
        {"no sector count at all", Fat32Boot, 32, 4, 0, nullptr},
        {"no FAT", Fat32Boot, 16, 1, 0, nullptr},
        {"FAT32 without 55 AA", Fat32Boot, 510, 1, 0, nullptr},
        {"sound exFAT", ExfatBoot, 0, 0, 0, "exfat"},
        {"exFAT sector of 256 bytes", ExfatBoot, 108, 1, 8, nullptr},
        {"exFAT cluster above 32 MiB", ExfatBoot, 109, 1, 17, nullptr},  // 9 + 17 > 25
        {"exFAT with an old parameter block", ExfatBoot, 11, 2, 512, nullptr},
        {"exFAT with three FATs", ExfatBoot, 110, 1, 3, nullptr},
        {"sound NTFS", NtfsBoot, 0, 0, 0, "ntfs"},
        {"NTFS cluster of 3 sectors", NtfsBoot, 13, 1, 3, nullptr},
        {"NTFS record of 0 clusters", NtfsBoot, 64, 1, 0, nullptr},
        {"NTFS record of 64 KiB", NtfsBoot, 64, 1, 0xF0, nullptr},
        {"NTFS record of 8 clusters (32 KiB)", NtfsBoot, 64, 1, 8, nullptr},
        {"sound APFS", ApfsSuperblock, 0, 0, 0, "apfs"},
        {"APFS block of 1 KiB", ApfsSuperblock, 36, 4, 1024, nullptr},
        {"APFS object that is no superblock", ApfsSuperblock, 24, 4, 2, nullptr},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        std::vector<uint8_t> bytes = c.make();
        PutLe(bytes, c.offset, c.value, c.width);
        bytes.resize(64 * 1024, 0);  // room for the label searches, which find nothing
        CMemoryByteSource source{ByteSpan(bytes)};
        std::optional<VolumeInfo> info = ProbeVolume(source);
        if (c.kind == nullptr) {
            EXPECT_FALSE(info.has_value());
        } else {
            ASSERT_TRUE(info.has_value());
            EXPECT_EQ(info->kind, c.kind);
        }
    }
}

void PutUtf16(std::vector<uint8_t>& b, size_t off, const std::string& ascii)
{
    for (size_t i = 0; i < ascii.size(); ++i) PutLe16(b, off + 2 * i, static_cast<uint8_t>(ascii[i]));
}

constexpr size_t kVolumeBytes = 64 * 1024;

// FAT32 with 4 KiB clusters; the root directory (cluster 2) starts at byte
// (32 + 2 x 10) x 512 = 26624 and holds the label entry "ROOTLABEL".
constexpr size_t kFatRootOffset = 26624;
std::vector<uint8_t> Fat32Volume()
{
    std::vector<uint8_t> b = Fat32Boot();
    PutLe32(b, 36, 10);
    b[66] = 0x29;
    std::memcpy(b.data() + 71, "BOOTLABEL  ", 11);
    b.resize(kVolumeBytes, 0);
    std::memcpy(b.data() + kFatRootOffset, "ROOTLABEL  ", 11);
    b[kFatRootOffset + 11] = 0x08;
    return b;
}

// exFAT with 4 KiB clusters, the cluster heap at sector 64 and the root
// directory in cluster 2, whose first entry is the label "Photo".
constexpr size_t kExfatRootOffset = 64 * 512;
std::vector<uint8_t> ExfatVolume()
{
    std::vector<uint8_t> b = ExfatBoot();
    PutLe32(b, 88, 64);
    PutLe32(b, 92, 100);
    PutLe32(b, 96, 2);
    b.resize(kVolumeBytes, 0);
    b[kExfatRootOffset] = 0x83;
    b[kExfatRootOffset + 1] = 5;
    PutUtf16(b, kExfatRootOffset + 2, "PhotoABCDEF");  // 11 units; the count says 5
    PutUtf16(b, kExfatRootOffset + 24, "XXXX");        // the entry's reserved bytes
    return b;
}

// NTFS with 4 KiB clusters and 1 KiB records; the MFT at cluster 4, so
// $Volume (record 3) lies at 16384 + 3 x 1024. Its one attribute is a
// resident $VOLUME_NAME "Vol", then the end marker.
constexpr size_t kNtfsRecordOffset = 16384 + 3 * 1024;
std::vector<uint8_t> NtfsVolume()
{
    std::vector<uint8_t> b = NtfsBoot();
    PutLe64(b, 48, 4);
    b.resize(kVolumeBytes, 0);
    const size_t r = kNtfsRecordOffset;
    std::memcpy(b.data() + r, "FILE", 4);
    PutLe16(b, r + 4, 48);   // update sequence at 48: check value, then two saved words
    PutLe16(b, r + 6, 3);
    PutLe16(b, r + 20, 56);  // first attribute
    PutLe32(b, r + 24, 112);  // bytes in use
    PutLe16(b, r + 48, 0x0101);
    PutLe16(b, r + 510, 0x0101);
    PutLe16(b, r + 1022, 0x0101);
    PutLe32(b, r + 56, 0x60);  // $VOLUME_NAME, 32 bytes, resident
    PutLe32(b, r + 60, 32);
    PutLe32(b, r + 72, 6);     // value: 6 bytes at 24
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
    const size_t n = kNtfsRecordOffset;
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
        {"NTFS torn record", NtfsVolume, n + 1022, 2, 0x0202, ""},
        {"NTFS update sequence past the record", NtfsVolume, n + 4, 2, 1020, ""},
        {"NTFS update sequence longer than the record", NtfsVolume, n + 6, 2, 0xFFFF, ""},
        {"NTFS first attribute past the bytes in use", NtfsVolume, n + 20, 2, 0xFFFF, ""},
        {"NTFS bytes in use past the record", NtfsVolume, n + 24, 4, 0xFFFFFFFF, "Vol"},
        {"NTFS attribute of length 0", NtfsVolume, n + 60, 4, 0, ""},
        {"NTFS attribute longer than the record", NtfsVolume, n + 60, 4, 0xFFFFFFF0, ""},
        {"NTFS value past its attribute", NtfsVolume, n + 76, 2, 0xFFFF, ""},
        {"NTFS value longer than its attribute", NtfsVolume, n + 72, 4, 0xFFFFFFFF, ""},
        {"NTFS name kept out of the resident value", NtfsVolume, n + 64, 1, 1, ""},  // non-resident
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        std::vector<uint8_t> bytes = c.make();
        PutLe(bytes, c.offset, c.value, c.width);
        CMemoryByteSource source{ByteSpan(bytes)};
        std::optional<VolumeInfo> info = ProbeVolume(source);
        ASSERT_TRUE(info.has_value()) << "the boot sector itself is sound";
        EXPECT_EQ(info->label, c.label);
    }
}

TEST(VolumeProbe, ShortNamesShowOnlyPrintableAscii)
{
    const uint8_t name[] = {'F', 'O', 0x8E, 'T', 0x01, ' ', ' '};
    EXPECT_EQ(ShortNameText(ByteSpan(name, sizeof(name))), "FO?T?");
}

}  // namespace
