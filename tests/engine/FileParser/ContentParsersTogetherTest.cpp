// All picture and document parsers registered together over a disk that
// holds every fixture back to back, as a deep scan of a camera card or a
// documents folder meets them: each file is carved once, byte-exact, and
// nothing inside one file is taken for another. Archives, documents and
// programs are carved byte-exact also where they end the disk.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CarvingHarness.h"
#include "DataRecoveryCommon/DRUtility.h"
#include "FileParser/CDRFileParserArj.h"
#include "FileParser/CDRFileParserBmp.h"
#include "FileParser/CDRFileParserCab.h"
#include "FileParser/CDRFileParserDoc.h"
#include "FileParser/CDRFileParserDocx.h"
#include "FileParser/CDRFileParserElf.h"
#include "FileParser/CDRFileParserExe.h"
#include "FileParser/CDRFileParserDpx.h"
#include "FileParser/CDRFileParserGif.h"
#include "FileParser/CDRFileParserIco.h"
#include "FileParser/CDRFileParserJng.h"
#include "FileParser/CDRFileParserJpg.h"
#include "FileParser/CDRFileParserMng.h"
#include "FileParser/CDRFileParserPdf.h"
#include "FileParser/CDRFileParserPfx.h"
#include "FileParser/CDRFileParserPng.h"
#include "FileParser/CDRFileParserPsd.h"
#include "FileParser/CDRFileParserRar.h"
#include "FileParser/CDRFileParserZip.h"

namespace NORV {
namespace {

constexpr uint64_t kSector = 512;

TEST(ContentParsersTogetherTest, CarvesEveryFixtureOnceByteExact)
{
    auto registry = MakeRegistry({
        {MakeFileTypeId("jpg"), CreateFileParserJpg, 0, std::string("\xFF\xD8", 2)},
        {MakeFileTypeId("png"), CreateFileParserPng, 0, "\x89PNG"},
        {MakeFileTypeId("gif"), CreateFileParserGif, 0, "GIF8"},
        {MakeFileTypeId("psd"), CreateFileParserPsd, 0, "8BPS"},
        {MakeFileTypeId("bmp"), CreateFileParserBmp, 0, "BM"},
        {MakeFileTypeId("ico"), CreateFileParserIco, 0, std::string("\0\0\1", 3)},
        {MakeFileTypeId("dpx"), CreateFileParserDpx, 0, "SDPX"},
        {MakeFileTypeId("mng"), CreateFileParserMng, 0, "\x8AMNG"},
        {MakeFileTypeId("jng"), CreateFileParserJng, 0, "\x8BJNG"},
        {MakeFileTypeId("pdf"), CreateFileParserPdf, 0, "%PDF"},
    });
    struct Fixture {
        const char* file;
        const char* prefix;
        const char* ext;
    };
    const Fixture fixtures[] = {
        {"jfif.jpg", "IMG_", "jpg"},       {"exif.jpg", "IMG_", "jpg"},    {"progressive.jpg", "IMG_", "jpg"},
        {"grey.jpg", "IMG_", "jpg"},       {"cmyk.jpg", "IMG_", "jpg"},    {"plain.png", "IMAGE_", "png"},
        {"gif87a.gif", "Image_", "gif"},   {"gif89a.gif", "Image_", "gif"}, {"animated.gif", "Image_", "gif"},
        {"psd.psd", "", "psd"},            {"raw.psd", "", "psd"},         {"v5.bmp", "", "bmp"},
        {"v3.bmp", "", "bmp"},             {"icon.ico", "", "ico"},        {"dpx.dpx", "", "dpx"},
        {"mng.mng", "", "mng"},            {"jng.jng", "", "jng"},         {"doc.pdf", "", "pdf"},
    };
    std::vector<uint8_t> disk;
    std::vector<tagCarvedFile> expected;
    for (const Fixture& f : fixtures) {
        const std::vector<uint8_t> bytes = ReadFixture(f.file);
        const uint64_t sector = disk.size() / kSector;
        expected.push_back({sector, bytes.size(), f.prefix + std::to_string(sector) + "." + f.ext});
        disk.insert(disk.end(), bytes.begin(), bytes.end());
        disk.resize((disk.size() + kSector - 1) / kSector * kSector, 0);
    }
    disk.resize(disk.size() + 16 * 4096, 0);  // empty space behind the last file
    CParserScanDriver::tagOptions options;
    options.windowBytes = 16 * 1024;  // several windows, files across their boundaries
    EXPECT_EQ(Carve(*registry, disk, options), expected);
}

TEST(ContentParsersTogetherTest, ArchivesDocumentsAndProgramsInTheDisksLastSectorsAreCarvedByteExact)
{
    // No read unit fits behind such a file: the walk reads what is left.
    struct Fixture {
        const char* file;
        FileParserCreateFunc create;
        unsigned int tagOffset;
        std::string tag;
        const char* ext;
    };
    const std::string pk("PK\x03\x04");
    const Fixture fixtures[] = {
        {"stored.zip", CreateFileParserZip, 0, pk, "zip"},
        {"deflated.zip", CreateFileParserZip, 0, pk, "zip"},
        {"comment.zip", CreateFileParserZip, 0, pk, "zip"},
        {"streamed.zip", CreateFileParserZip, 0, pk, "zip"},
        {"docx.docx", CreateFileParserDocx, 0, pk, "docx"},
        {"xlsx.xlsx", CreateFileParserDocx, 0, pk, "xlsx"},
        {"doc.doc", CreateFileParserDoc, 0, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", "doc"},
        {"xls.xls", CreateFileParserDoc, 0, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", "xls"},
        {"pe32.exe", CreateFileParserExe, 0, "MZ", "exe"},
        {"pe64.dll", CreateFileParserExe, 0, "MZ", "dll"},
        {"pe64-symbols.exe", CreateFileParserExe, 0, "MZ", "exe"},
        {"elf.elf", CreateFileParserElf, 0, "\x7F" "ELF", "elf"},
        {"arj.arj", CreateFileParserArj, 0, "\x60\xEA", "arj"},
        {"cab.cab", CreateFileParserCab, 0, "MSCF", "cab"},
        {"rar4.rar", CreateFileParserRar, 0, "Rar!\x1A\x07", "rar"},
        {"pfx.pfx", CreateFileParserPfx, 4, "\x02\x01\x03\x30\x82", "pfx"},
    };
    for (const Fixture& f : fixtures) {
        SCOPED_TRACE(f.file);
        const std::vector<uint8_t> bytes = ReadFixture(f.file);
        std::vector<uint8_t> disk(256 * 1024, 0);
        const uint64_t offset = disk.size() - (bytes.size() + kSector - 1) / kSector * kSector;
        Place(disk, offset, bytes);
        auto registry = MakeRegistry({{MakeFileTypeId(f.ext), f.create, f.tagOffset, f.tag}});
        EXPECT_EQ(Carve(*registry, disk),
                  (std::vector<tagCarvedFile>{
                      {offset / kSector, bytes.size(), std::to_string(offset / kSector) + "." + f.ext}}));
    }
}

}  // namespace
}  // namespace NORV
