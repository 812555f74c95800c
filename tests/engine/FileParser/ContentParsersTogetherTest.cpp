// All picture and document parsers registered together over a disk that
// holds every fixture back to back, as a deep scan of a camera card or a
// documents folder meets them: each file is carved once, byte-exact, and
// nothing inside one file is taken for another. Archives, documents,
// programs and audio and video are carved byte-exact also where they end
// the disk.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "CarvingHarness.h"
#include "DataRecoveryCommon/DRUtility.h"
#include "FileParser/CDRFileParserArj.h"
#include "FileParser/CDRFileParserBmp.h"
#include "FileParser/CDRFileParserCab.h"
#include "FileParser/CDRFileParserDoc.h"
#include "FileParser/CDRFileParserDocx.h"
#include "FileParser/CDRFileParserDpx.h"
#include "FileParser/CDRFileParserElf.h"
#include "FileParser/CDRFileParserExe.h"
#include "FileParser/CDRFileParserGif.h"
#include "FileParser/CDRFileParserIco.h"
#include "FileParser/CDRFileParserJng.h"
#include "FileParser/CDRFileParserJpg.h"
#include "FileParser/CDRFileParserMkv.h"
#include "FileParser/CDRFileParserMng.h"
#include "FileParser/CDRFileParserMp3.h"
#include "FileParser/CDRFileParserMp4.h"
#include "FileParser/CDRFileParserPdf.h"
#include "FileParser/CDRFileParserPfx.h"
#include "FileParser/CDRFileParserPng.h"
#include "FileParser/CDRFileParserPsd.h"
#include "FileParser/CDRFileParserRa.h"
#include "FileParser/CDRFileParserRar.h"
#include "FileParser/CDRFileParserZip.h"
#include "PutBytes.h"

namespace NORV {
namespace {

constexpr uint64_t kSector = 512;

// Bytes that grow a file of `size` to whole sectors, at least `least`.
size_t FillerBytes(size_t size, size_t least) { return least + (kSector - (size + least) % kSector) % kSector; }

// The file followed by a free box of at least `least` bytes: whole sectors,
// every byte of them the file's.
std::vector<uint8_t> WithFreeBoxOf(std::vector<uint8_t> file, size_t least)
{
    const size_t filler = FillerBytes(file.size(), least);
    const size_t at = file.size();
    file.resize(at + filler, 0);
    PutBe32(file, at, static_cast<uint32_t>(filler));
    std::copy_n("free", 4, file.begin() + static_cast<std::ptrdiff_t>(at + 4));
    return file;
}

std::vector<uint8_t> WithFreeBox(std::vector<uint8_t> file) { return WithFreeBoxOf(std::move(file), 8); }

// A free box the walk steps over past its window, onto the disk's end.
std::vector<uint8_t> WithLongFreeBox(std::vector<uint8_t> file) { return WithFreeBoxOf(std::move(file), 100 * 1024); }

// The file with its ID3v2 tag's padding grown to end it with a sector.
std::vector<uint8_t> WithTagPadding(std::vector<uint8_t> file)
{
    const uint32_t tag =
        static_cast<uint32_t>(file[6] & 0x7F) << 21 | (file[7] & 0x7F) << 14 | (file[8] & 0x7F) << 7 | (file[9] & 0x7F);
    const size_t filler = FillerBytes(file.size(), 0);
    file.insert(file.begin() + 10 + tag, filler, 0);
    const uint32_t grown = tag + static_cast<uint32_t>(filler);
    for (int i = 0; i < 4; ++i) file[6 + i] = static_cast<uint8_t>((grown >> (21 - 7 * i)) & 0x7F);
    return file;
}

// The file followed by a Void element of its segment.
std::vector<uint8_t> WithVoidElement(std::vector<uint8_t> file)
{
    const size_t filler = FillerBytes(file.size(), 3);
    const size_t data = filler - 3;
    file.push_back(0xEC);
    file.push_back(static_cast<uint8_t>(0x40 | (data >> 8)));
    file.push_back(static_cast<uint8_t>(data & 0xFF));
    file.resize(file.size() + data, 0);
    return file;
}

// The file with an index chunk without entries behind its packets, in
// place of the end mark of 8 zero bytes.
std::vector<uint8_t> WithIndexChunk(std::vector<uint8_t> file)
{
    EXPECT_TRUE(std::all_of(file.end() - 8, file.end(), [](uint8_t b) { return b == 0; }));
    file.resize(file.size() - 8);
    const size_t filler = FillerBytes(file.size(), 20);
    const size_t at = file.size();
    file.resize(at + filler, 0);
    std::copy_n("INDX", 4, file.begin() + static_cast<std::ptrdiff_t>(at));
    PutBe32(file, at + 4, static_cast<uint32_t>(filler));
    return file;
}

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
    // clang-format off
    const Fixture fixtures[] = {
        {"jfif.jpg", "IMG_", "jpg"},       {"exif.jpg", "IMG_", "jpg"},    {"progressive.jpg", "IMG_", "jpg"},
        {"grey.jpg", "IMG_", "jpg"},       {"cmyk.jpg", "IMG_", "jpg"},    {"plain.png", "IMAGE_", "png"},
        {"gif87a.gif", "Image_", "gif"},   {"gif89a.gif", "Image_", "gif"}, {"animated.gif", "Image_", "gif"},
        {"psd.psd", "", "psd"},            {"raw.psd", "", "psd"},         {"v5.bmp", "", "bmp"},
        {"v3.bmp", "", "bmp"},             {"icon.ico", "", "ico"},        {"dpx.dpx", "", "dpx"},
        {"mng.mng", "", "mng"},            {"jng.jng", "", "jng"},         {"doc.pdf", "", "pdf"},
    };
    // clang-format on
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
    // clang-format off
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
    // clang-format on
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

TEST(ContentParsersTogetherTest, AudioAndVideoWhoseLastByteIsTheDisksLastByteAreCarvedByteExact)
{
    // Walks that end where no box, frame, element or chunk follows: at the
    // disk's end nothing follows, also in the window the file began in.
    struct Fixture {
        const char* file;
        std::vector<uint8_t> (*grow)(std::vector<uint8_t>);
        tagParserRow row;
        const char* name;
    };
    const tagParserRow mp4{MakeFileTypeId("mp4"), CreateFileParserMp4, 4, "ftyp"};
    const tagParserRow mp3{MakeFileTypeId("mp3"), CreateFileParserMp3, 0, "ID3"};
    const tagParserRow mkv{MakeFileTypeId("mkv"), CreateFileParserMkv, 0, "\x1A\x45\xDF\xA3"};
    const tagParserRow ra{MakeFileTypeId("ra"), CreateFileParserRa, 0, ".RMF"};
    const auto same = [](std::vector<uint8_t> file) { return file; };
    const Fixture fixtures[] = {
        {"mp4.mp4", same, mp4, "VIDEO_%llu.mp4"},
        {"faststart.mp4", same, mp4, "VIDEO_%llu.mp4"},
        {"faststart.mp4", WithLongFreeBox, mp4, "VIDEO_%llu.mp4"},
        {"fragmented.mp4", WithFreeBox, mp4, "VIDEO_%llu.mp4"},
        {"mov.mov", WithFreeBox, mp4, "VIDEO_%llu.mov"},
        {"m4a.m4a", WithFreeBox, mp4, "VIDEO_%llu.m4a"},
        {"3gp.3gp", WithFreeBox, mp4, "VIDEO_%llu.3gp"},
        {"noid3v1.mp3", WithTagPadding, mp3, "%llu.mp3"},
        {"xing.mp3", WithTagPadding, mp3, "%llu.mp3"},
        {"live.mkv", WithVoidElement, mkv, "%llu.mkv"},
        {"rm.rm", WithIndexChunk, ra, "%llu.ra"},
    };
    for (const Fixture& f : fixtures) {
        SCOPED_TRACE(f.file);
        const std::vector<uint8_t> bytes = f.grow(ReadFixture(f.file));
        ASSERT_EQ(bytes.size() % kSector, 0u);
        std::vector<uint8_t> disk(256 * 1024, 0);
        const uint64_t offset = disk.size() - bytes.size();
        Place(disk, offset, bytes);
        char name[64];
        std::snprintf(name, sizeof(name), f.name, static_cast<unsigned long long>(offset / kSector));
        EXPECT_EQ(Carve(*MakeRegistry({f.row}), disk),
                  (std::vector<tagCarvedFile>{{offset / kSector, bytes.size(), name}}));
    }
}

}  // namespace
}  // namespace NORV
