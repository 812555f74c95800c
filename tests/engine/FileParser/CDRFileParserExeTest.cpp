#include "FileParser/CDRFileParserExe.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CarvingHarness.h"
#include "DataRecoveryCommon/DRUtility.h"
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
    std::vector<uint8_t> file(1024, 0);
    file[0] = 'M';
    file[1] = 'Z';
    PutLe32(file, 60, kPe);
    PutLe32(file, kPe, 0x00004550);
    PutLe16(file, kPe + 6, static_cast<uint16_t>(raw.size()));
    PutLe16(file, kPe + 20, optionalBytes);
    PutLe16(file, kPe + 22, characteristics);
    PutLe32(file, kPe + 24 + 36, 0x200);
    PutLe32(file, kPe + 24 + 60, 0x400);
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
    const Case cases[] = {
        {"pe32.exe", "exe"}, {"pe32.dll", "dll"}, {"pe64.exe", "exe"}, {"pe64.dll", "dll"},
        {"pe64-symbols.exe", "exe"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        const std::vector<uint8_t> file = ReadFixture(c.fixture);
        std::vector<uint8_t> disk(2 * kWindow, 0);
        Place(disk, kWindow - 2 * kSector, file);
        const uint64_t sector = (kWindow - 2 * kSector) / kSector;
        EXPECT_EQ(Carve(*ExeRegistry(), disk),
                  (std::vector<tagCarvedFile>{{sector, file.size(), std::to_string(sector) + "." + c.extension}}));
    }
}

TEST(CDRFileParserExeTest, SizesFromHeadersAndSectionsKindFromCharacteristics)
{
    std::vector<uint8_t> bigHeaders = Program();
    PutLe32(bigHeaders, kPe + 24 + 60, 1536);
    // 65535 sections announced, three written: the table would run far past the bytes read.
    std::vector<uint8_t> hostile = Program(0x0102, {0x200, 0x200, 0x200});
    PutLe16(hostile, kPe + 6, 0xFFFF);
    // Symbols at 6656: 10 of 18 bytes, then a string table of 40 bytes.
    std::vector<uint8_t> symbols = Program();
    PutLe32(symbols, kPe + 12, 6656);
    PutLe32(symbols, kPe + 16, 10);
    symbols.resize(6656 + 180 + 40, 0x11);
    PutLe32(symbols, 6656 + 180, 40);
    std::vector<uint8_t> symbolsInside = symbols;
    PutLe32(symbolsInside, kPe + 12, 2048);
    // A certificate table of 1000 bytes at 6656, named by the security directory.
    std::vector<uint8_t> certified = Program();
    PutLe32(certified, kPe + 24 + 92, 16);
    PutLe32(certified, kPe + 24 + 96 + 32, 6656);
    PutLe32(certified, kPe + 24 + 96 + 36, 1000);
    std::vector<uint8_t> farHeader = Program();
    PutLe32(farHeader, 60, 1000);
    struct Case {
        const char* why;
        std::vector<uint8_t> file;
        uint64_t size;  // 0: not carved
        const char* name;
    };
    const Case cases[] = {
        {"a 32-bit library: 1024 + 4096 + 512 + 512 + 512", Program(), 6656, "1.dll"},
        {"a 32-bit driver", Program(0x1102), 6656, "1.sys"},
        {"a 32-bit program", Program(0x0102), 6656, "1.exe"},
        {"a 64-bit library", Program(0x2022, {0x1000, 0x200, 0x100, 0x80}, 240), 6656, "1.dll"},
        {"a 64-bit driver", Program(0x1022, {0x200}, 240), 1536, "1.sys"},
        {"a signed library with its certificates", certified, 7656, "1.dll"},
        {"a symbol and string table behind the sections", symbols, 6656 + 180 + 40, "1.dll"},
        {"a symbol table inside the sections adds nothing", symbolsInside, 6656, "1.dll"},
        {"a raw size of 0 adds nothing", Program(0x0102, {0x200, 0}), 1536, "1.exe"},
        {"a hostile section count", hostile, 0, ""},
        {"headers above 1024 bytes", bigHeaders, 0, ""},
        {"an optional header that ends past 1024 bytes", farHeader, 0, ""},
        {"a 32-bit machine with a PE32+ optional header", Program(0x0102, {0x200}, 240), 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        std::vector<uint8_t> disk(2 * kWindow, 0);
        Place(disk, kSector, c.file);
        const std::vector<tagCarvedFile> expected =
            c.size ? std::vector<tagCarvedFile>{{1, c.size, c.name}} : std::vector<tagCarvedFile>{};
        EXPECT_EQ(Carve(*ExeRegistry(), disk), expected);
    }
}

TEST(CDRFileParserExeTest, RatesTheMzHeaderAndReportsTheSize)
{
    tagFILE_PARSER_PARA para{0, MakeFileTypeId("exe"), nullptr, nullptr, nullptr};
    CDRRefPtr<IDRFileParser> parser = CDRRefPtr<IDRFileParser>::Adopt(CreateFileParserExe(&para));
    std::vector<uint8_t> file = Program();
    long long size = 0;
    EXPECT_EQ(parser->CheckFileFormat(file.data(), 1024, size, 0), 4);
    size = 6656;
    EXPECT_EQ(parser->CheckFileFormat(file.data(), 1024, size, 0), 4);
    size = 100;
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
