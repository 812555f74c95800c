/*
 * Tests the PE parser, which carves Windows programs, libraries and drivers from their headers.
 * Program builds a minimal image whose size is the headers plus each section's raw size rounded up
 * to the file alignment. Signed adds a certificate table named by the security directory. The
 * cases cover byte-exact carving of fixtures and freshly linked binaries, the size and extension
 * taken from the headers, and the rule that every end the headers claim must be confirmed on the
 * disk. They also cover what an unconfirmed walk records and how the rating reports a size that
 * disagrees with the caller's.
 */
#include "FileParser/CDRFileParserExe.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "CarvingHarness.h"
#include "DataRecoveryCommon/DRUtility.h"
#include "DiskImageTools.h"
#include "FileInfo/IDRFileInfo.h"
#include "PutBytes.h"

namespace NORV {
namespace {

constexpr uint64_t kSector = 512;
constexpr uint64_t kWindow = 64 * 1024;
constexpr size_t kPe = 0x80;

CDRRefPtr<CDRFileParserMgr> ExeRegistry()
{
    return MakeRegistry({{MakeFileTypeId("exe"), CreateFileParserExe, 0, "MZ"}});
}

// A 32-bit library: header offset 0x80, headers of 0x400, alignment 0x200.
std::vector<uint8_t> Program(uint16_t characteristics = 0x2102,
                             std::vector<uint32_t> raw = {0x1000, 0x200, 0x100, 0x80}, uint16_t optionalBytes = 224)
{
    // These are 1024 bytes of headers. The offset at 60 points to the PE signature at 0x80,
    // followed by the file header with the section count at +6, the optional header size at +20
    // and the characteristics at +22.
    std::vector<uint8_t> file(1024, 0);
    file[0] = 'M';
    file[1] = 'Z';
    PutLe32(file, 60, kPe);
    PutLe32(file, kPe, 0x00004550);
    PutLe16(file, kPe + 6, static_cast<uint16_t>(raw.size()));
    PutLe16(file, kPe + 20, optionalBytes);
    PutLe16(file, kPe + 22, characteristics);
    // Within the optional header, which starts at kPe + 24, offset 36 holds the file alignment and
    // offset 60 the size of headers.
    PutLe32(file, kPe + 24 + 36, 0x200);
    PutLe32(file, kPe + 24 + 60, 0x400);
    // Section headers are 40 bytes each and hold the raw size at +16. With 224 optional bytes the
    // table starts at 0x80 + 24 + 224 = 376, and the bound lets at most 16 entries fit in the 1024
    // bytes.
    const size_t table = kPe + 24 + optionalBytes;
    for (size_t s = 0; s < raw.size() && table + 40 * s + 20 <= file.size(); ++s)
        PutLe32(file, table + 40 * s + 16, raw[s]);
    return file;
}

TEST(CDRFileParserExeTest, CarvesMingwProgramsAndLibrariesByteExact)
{
    struct Case {
        const char* fixture;
        const char* extension;
    };
    // clang-format off
    const Case cases[] = {
        {"pe32.exe", "exe"}, {"pe32.dll", "dll"}, {"pe64.exe", "exe"}, {"pe64.dll", "dll"},
        {"pe64-symbols.exe", "exe"}};
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        const std::vector<uint8_t> file = ReadFixture(c.fixture);
        std::vector<uint8_t> disk(2 * kWindow, 0);
        // The fixture is placed two sectors before the first window ends, so every fixture crosses
        // the window boundary.
        Place(disk, kWindow - 2 * kSector, file);
        const uint64_t sector = (kWindow - 2 * kSector) / kSector;
        EXPECT_EQ(Carve(*ExeRegistry(), disk),
                  (std::vector<tagCarvedFile>{{sector, file.size(), std::to_string(sector) + "." + c.extension}}));
    }
}

// Programs and libraries as the common Windows toolchain links them with
// its C runtime: 19 or 20 sections, 0x600 bytes of headers, and unless
// stripped a symbol and string table behind the sections. Built here, laid
// out between random bytes and carved back byte-exact.
TEST(CDRFileParserExeTest, CarvesProgramsLinkedWithTheCRuntime)
{
    const std::string compiler = "x86_64-w64-mingw32-gcc";
    // The test is skipped rather than failed when the cross compiler is missing.
    if (!RunTool({compiler, "--version"})) GTEST_SKIP() << compiler << " is not installed (scripts/setup installs it)";
    CTestFolder folder;
    const std::string program = folder.Write("program.c", "#include <stdio.h>\nint main(void) { puts(\"carved\"); }\n");
    const std::string library =
        folder.Write("library.c", "__declspec(dllexport) int Add(int a, int b) { return a + b; }\n");
    struct Case {
        const char* name;
        std::vector<std::string> argv;
        const char* extension;
    };
    const std::string strip = "x86_64-w64-mingw32-strip";
    const Case cases[] = {
        {"program.exe", {compiler, "-o", folder.File("program.exe"), program}, "exe"},
        {"library.dll", {compiler, "-shared", "-o", folder.File("library.dll"), library}, "dll"},
        {"stripped.exe", {strip, "-o", folder.File("stripped.exe"), folder.File("program.exe")}, "exe"},
        {"stripped.dll", {strip, "-o", folder.File("stripped.dll"), folder.File("library.dll")}, "dll"},
    };
    // A fixed seed keeps the random filler, and with it the expected sectors, the same on every
    // run.
    std::mt19937 random(50);
    std::vector<uint8_t> disk;
    std::vector<tagCarvedFile> expected;
    for (const Case& c : cases) {
        ASSERT_TRUE(RunTool(c.argv)) << c.name;
        const std::vector<uint8_t> file = ReadFileBytes(folder.File(c.name), 0, 1 << 24);
        ASSERT_GT(file.size(), 4096u) << c.name;
        // Three sectors of random bytes before each binary keep it away from zeroed runs and start
        // it on a sector boundary.
        disk.resize(disk.size() + 3 * kSector);
        for (size_t k = disk.size() - 3 * kSector; k < disk.size(); ++k) disk[k] = static_cast<uint8_t>(random());
        const uint64_t sector = disk.size() / kSector;
        expected.push_back({sector, file.size(), std::to_string(sector) + "." + c.extension});
        disk.insert(disk.end(), file.begin(), file.end());
        // Random bytes up to the next sector and one more sector.
        const size_t tail = (kSector - disk.size() % kSector) % kSector + kSector;
        for (size_t k = 0; k < tail; ++k) disk.push_back(static_cast<uint8_t>(random()));
    }
    EXPECT_EQ(Carve(*ExeRegistry(), disk), expected);
}

// A certificate table of `bytes` at `offset`, named by the security directory;
// with `entry`, an entry header of that many bytes opens it.
std::vector<uint8_t> Signed(uint32_t offset, uint32_t bytes, uint32_t entry, uint16_t revision = 0x0200)
{
    std::vector<uint8_t> file = Program();
    // The count of data directories is set to sixteen. The security entry, the fifth, sits at 96 +
    // 4 × 8 and holds the table's file offset and size.
    PutLe32(file, kPe + 24 + 92, 16);
    PutLe32(file, kPe + 24 + 96 + 32, offset);
    PutLe32(file, kPe + 24 + 96 + 36, bytes);
    if (entry == 0) return file;
    // Filler of 0x11 runs up to the end of the 8-byte entry header, which holds the length at
    // offset, the revision at +4 and the certificate type at +6.
    file.resize(offset + 8, 0x11);
    PutLe32(file, offset, entry);
    PutLe16(file, offset + 4, revision);
    PutLe16(file, offset + 6, 2);  // signed data
    return file;
}

TEST(CDRFileParserExeTest, SizesFromHeadersAndSectionsKindFromCharacteristics)
{
    std::vector<uint8_t> toolchainHeaders = Program();
    PutLe32(toolchainHeaders, kPe + 24 + 60, 0x600);
    std::vector<uint8_t> pageOfHeaders = Program();
    PutLe32(pageOfHeaders, kPe + 24 + 60, 4096);
    std::vector<uint8_t> bigHeaders = Program();
    PutLe32(bigHeaders, kPe + 24 + 60, 4097);
    // 65535 sections announced, three written: the table would run far past the bytes read.
    std::vector<uint8_t> hostile = Program(0x0102, {0x200, 0x200, 0x200});
    PutLe16(hostile, kPe + 6, 0xFFFF);
    // Symbols at 6656: 10 of 18 bytes, then a string table of 40 bytes.
    std::vector<uint8_t> symbols = Program();
    PutLe32(symbols, kPe + 12, 6656);
    PutLe32(symbols, kPe + 16, 10);
    // Ten symbols of 18 bytes take 180 bytes. The first four bytes of the string table give its
    // own length, 40.
    symbols.resize(6656 + 180 + 40, 0x11);
    PutLe32(symbols, 6656 + 180, 40);
    std::vector<uint8_t> symbolsInside = symbols;
    // A symbol table at 2048 lies inside the sections, so it adds nothing to 6656.
    PutLe32(symbolsInside, kPe + 12, 2048);
    std::vector<uint8_t> farHeader = Program();
    // A header offset of 1000 pushes the headers that follow past the 1024 bytes of headers.
    PutLe32(farHeader, 60, 1000);
    struct Case {
        const char* why;
        std::vector<uint8_t> file;
        uint64_t size;  // 0: not carved
        const char* name;
    };
    // Each section is rounded up to 0x200, so raw sizes of 0x1000, 0x200, 0x100 and 0x80 add 4096
    // + 512 + 512 + 512 to 1024 bytes of headers. In these cases a 0x2000 characteristic gives
    // dll, 0x1000 gives sys and neither gives exe, while 0x100 with a 240-byte optional header is
    // refused.
    const Case cases[] = {
        {"a 32-bit library: 1024 + 4096 + 512 + 512 + 512", Program(), 6656, "1.dll"},
        {"a 32-bit driver", Program(0x1102), 6656, "1.sys"},
        {"a 32-bit program", Program(0x0102), 6656, "1.exe"},
        {"a 64-bit library", Program(0x2022, {0x1000, 0x200, 0x100, 0x80}, 240), 6656, "1.dll"},
        {"a 64-bit driver", Program(0x1022, {0x200}, 240), 1536, "1.sys"},
        {"a signed library with its certificates", Signed(6656, 1000, 1000), 7656, "1.dll"},
        {"a symbol and string table behind the sections", symbols, 6656 + 180 + 40, "1.dll"},
        {"a symbol table inside the sections adds nothing", symbolsInside, 6656, "1.dll"},
        {"a raw size of 0 adds nothing", Program(0x0102, {0x200, 0}), 1536, "1.exe"},
        {"headers of 0x600 bytes, as the common toolchains write", toolchainHeaders, 7168, "1.dll"},
        {"headers of 4096 bytes", pageOfHeaders, 4096 + 4096 + 512 + 512 + 512, "1.dll"},
        {"a hostile section count", hostile, 0, ""},
        {"headers above 4096 bytes", bigHeaders, 0, ""},
        {"an optional header that ends past the headers", farHeader, 0, ""},
        {"a 32-bit machine with a PE32+ optional header", Program(0x0102, {0x200}, 240), 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        std::vector<uint8_t> disk(2 * kWindow, 0);
        Place(disk, kSector, c.file);
        // A size of 0 means no record is expected at all.
        const std::vector<tagCarvedFile> expected =
            c.size ? std::vector<tagCarvedFile>{{1, c.size, c.name}} : std::vector<tagCarvedFile>{};
        EXPECT_EQ(Carve(*ExeRegistry(), disk), expected);
    }
}

// Every end the headers claim must lie on the disk, or the program is not
// published: its size is never the disk's end.
TEST(CDRFileParserExeTest, EndsTheHeadersClaimAreConfirmedOnTheDisk)
{
    // One symbol at 6656 is followed by a string table whose length field claims 0x40000000 bytes,
    // far past the 128 KiB disk.
    std::vector<uint8_t> stringTablePastTheEnd = Program();
    PutLe32(stringTablePastTheEnd, kPe + 12, 6656);
    PutLe32(stringTablePastTheEnd, kPe + 16, 1);
    stringTablePastTheEnd.resize(6656 + 18 + 4, 0x11);
    PutLe32(stringTablePastTheEnd, 6656 + 18, 0x40000000);
    struct Case {
        const char* why;
        std::vector<uint8_t> file;
    };
    // Besides ends that lie past the disk, these cases reject a certificate table inside the
    // sections, one off an 8-byte boundary, one with no entry, one whose entry header is longer
    // than the table, and one with revision 0x0300.
    const Case cases[] = {
        {"a certificate entry claiming 8 GiB", Signed(0xFFFFFFF8, 0xFFFFFFF8, 0)},
        {"a certificate table running past the disk", Signed(6656, 0x10000000, 1000)},
        {"no certificate where the directory points", Signed(6656, 1000, 0)},
        {"an entry header longer than the table", Signed(6656, 1000, 1008)},
        {"an entry header of another revision", Signed(6656, 1000, 1000, 0x0300)},
        {"a certificate table inside the sections", Signed(4096, 1000, 0)},
        {"a certificate table off its 8-byte boundary", Signed(6660, 1000, 0)},
        {"sections running past the disk", Program(0x2102, {0x1000, 0x200, 0x100, 0x7FFFF000})},
        {"a string table running past the disk", stringTablePastTheEnd},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        std::vector<uint8_t> disk(2 * kWindow, 0);
        Place(disk, kSector, c.file);
        EXPECT_EQ(Carve(*ExeRegistry(), disk), std::vector<tagCarvedFile>{});
    }
}

// The deep scan's last pass ends the walk waiting for a certificate past the
// disk: unconfirmed, with the part that was seen.
TEST(CDRFileParserExeTest, ACertificatePastTheDiskEndsUnconfirmedAtTheSections)
{
    std::vector<uint8_t> disk(2 * kWindow, 0);
    // The image is placed at offset 0, with a security directory that names both offset and size
    // as 0xFFFFFFF8.
    Place(disk, 0, Signed(0xFFFFFFF8, 0xFFFFFFF8, 0));
    CDRRefPtr<IDRFileInfo> record = EndWalkWaitingPastTheDisk(CreateFileParserExe, MakeFileTypeId("exe"), disk);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->GetFileType(), 22u);
    // The record keeps the 6656 bytes of headers and sections that were seen before the
    // certificate.
    EXPECT_EQ(record->GetFileSize(), 6656u);
}

TEST(CDRFileParserExeTest, RatesTheMzHeaderAndReportsTheSize)
{
    tagFILE_PARSER_PARA para{0, MakeFileTypeId("exe"), nullptr, nullptr, nullptr};
    CDRRefPtr<IDRFileParser> parser = CDRRefPtr<IDRFileParser>::Adopt(CreateFileParserExe(&para));
    std::vector<uint8_t> file = Program();
    long long size = 0;
    // A size of 0 and a size equal to the computed 6656 both rate 4.
    EXPECT_EQ(parser->CheckFileFormat(file.data(), 1024, size, 0), 4);
    size = 6656;
    EXPECT_EQ(parser->CheckFileFormat(file.data(), 1024, size, 0), 4);
    size = 100;
    // A caller's size of 100 disagrees with 6656, so the rating drops to 1 and size is overwritten
    // with the value taken from the headers.
    EXPECT_EQ(parser->CheckFileFormat(file.data(), 1024, size, 0), 1);
    EXPECT_EQ(size, 6656);
    PutLe32(file, kPe, 0);
    EXPECT_EQ(parser->CheckFileFormat(file.data(), 600, size, 0), 4) << "too short to test the PE signature";
    EXPECT_EQ(parser->CheckFileFormat(file.data(), 1024, size, 0), 0);
    PutLe32(file, 60, 1001);
    EXPECT_EQ(parser->CheckFileFormat(file.data(), 1024, size, 0), 0);
}

}  // namespace
}  // namespace NORV
