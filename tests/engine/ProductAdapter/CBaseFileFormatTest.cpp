/*
 * Tests the rename support: the registry mapping file extensions to handler creators,
 * CBaseFileFormat's reads of a record's data through GetBuffer, its interface lookup and error
 * codes, the PDF handler, and the UTF-8 text helpers. RenameTestFile supplies a record and stream
 * over given bytes. A handler is Init-ed with them, sometimes after a borrowed block of bytes.
 * GetBuffer(offset, length, available, data) then returns 0 with data pointing into a window and
 * available giving the bytes from there to the window's end, or -1 when the request passes the
 * data size.
 */
#include "ProductAdapter/CBaseFileFormat.h"

#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include "DataRecoveryCommon/DRUtility.h"
#include "ProductAdapter/CPdfRename.h"
#include "ProductAdapter/DRRenameRegistry.h"
#include "ProductAdapter/DRRenameText.h"
#include "RenameTestFile.h"
#include "TarskBased/TarskErrors.h"
#include "vessgrid/vessgrid.h"

using namespace NORV;

namespace {

std::vector<uint8_t> Counting(size_t size)
{
    std::vector<uint8_t> bytes(size);
    // Byte i holds i + 1, wrapping at 256, so offset 40 holds 41.
    std::iota(bytes.begin(), bytes.end(), uint8_t{1});
    return bytes;
}

CDRRefPtr<CBaseFileFormat> NewBase()
{
    return CDRRefPtr<CBaseFileFormat>::Adopt(static_cast<CBaseFileFormat*>(CreateBaseRename()));
}

// A second creator for pdf, to show that registering again does not replace the first.
IRenameFile* CreateOther() { return CreateBaseRename(); }

TEST(RenameRegistryTest, ExtensionsFindTheirCreatorAndTheFirstRegistrationStays)
{
    InitRenameFile();
    EXPECT_EQ(GetRenameFunc(MakeFileTypeId("pdf")), &CreatePdfRename);
    // Upper-case names are packed lower-case by the caller.
    EXPECT_EQ(GetRenameFunc(GetFileExtName("SCAN_7.PDF", 10)), &CreatePdfRename);
    EXPECT_EQ(GetRenameFunc(MakeFileTypeId("heic")), nullptr);
    EXPECT_EQ(GetRenameFunc(kInvalidFileTypeId), nullptr);

    RegisterRenameFile(MakeFileTypeId("pdf"), CreateOther);
    // Registering again and calling InitRenameFile again both leave the first creator in place.
    InitRenameFile();
    EXPECT_EQ(GetRenameFunc(MakeFileTypeId("pdf")), &CreatePdfRename);
}

TEST(CBaseFileFormatTest, ReadsOnlyWithinTheRecordSize)
{
    RenameTestFile file("100.bin", Counting(100));
    CDRRefPtr<CBaseFileFormat> handler = NewBase();
    handler->Init(file.record.Get(), file.stream.Get());
    EXPECT_EQ(handler->GetDataSize(), 100);

    int available = 0;
    unsigned char* data = nullptr;
    // 512 bytes would pass the 100-byte size, so nothing is given and data stays null.
    EXPECT_EQ(handler->GetBuffer(0, 512, available, data), -1);
    EXPECT_EQ(data, nullptr);
    ASSERT_EQ(handler->GetBuffer(0, 100, available, data), 0);
    ASSERT_EQ(available, 100);
    EXPECT_EQ(std::memcmp(data, file.bytes.data(), 100), 0);
    EXPECT_FALSE(handler->IsTmpBufferNeedFree(data, 100));
    // Within the 100 bytes no buffer needs freeing; a length past them does.
    EXPECT_TRUE(handler->IsTmpBufferNeedFree(data, 101));

    // Inside the window: served in place, the rest of the window counted.
    ASSERT_EQ(handler->GetBuffer(40, 10, available, data), 0);
    // Offset 40 in the 100-byte window leaves 100 − 40 = 60 bytes, and data[0] is byte 40, holding
    // 41.
    EXPECT_EQ(available, 60);
    EXPECT_EQ(data[0], 41);
    // Offset 100 is the end of the data, so even one byte is refused.
    EXPECT_EQ(handler->GetBuffer(100, 1, available, data), -1);
}

TEST(CBaseFileFormatTest, SmallerRequestsRefillTheSameWindow)
{
    RenameTestFile file("2000.bin", Counting(2000));
    CDRRefPtr<CBaseFileFormat> handler = NewBase();
    handler->Init(file.record.Get(), file.stream.Get());

    int available = 0;
    unsigned char* first = nullptr;
    ASSERT_EQ(handler->GetBuffer(0, 512, available, first), 0);
    unsigned char* second = nullptr;
    // The same 512-byte buffer is refilled from offset 1800 instead of a new one being taken.
    ASSERT_EQ(handler->GetBuffer(1800, 100, available, second), 0);
    EXPECT_EQ(second, first);
    // Available is the window's 512 bytes, though only 2000 − 1800 = 200 of them are file data.
    EXPECT_EQ(available, 512);
    EXPECT_EQ(second[0], file.bytes[1800]);
    // Past the data the window holds zeros.
    EXPECT_EQ(second[300], 0);
}

TEST(CBaseFileFormatTest, BorrowedBytesAreServedInPlaceAndNeverWritten)
{
    std::vector<uint8_t> block = Counting(64);
    const std::vector<uint8_t> copy = block;
    RenameTestFile file("big.bin", Counting(4096));

    CDRRefPtr<CBaseFileFormat> handler = NewBase();
    // Init-ed with the block first; the record given next does not replace it.
    handler->Init(block.data(), 64, 1);
    handler->Init(file.record.Get(), file.stream.Get());
    // The block, not the record, sets what may be read.
    EXPECT_EQ(handler->GetDataSize(), 64);
    EXPECT_EQ(file.record->GetFileSize(), 4096u);

    int available = 0;
    unsigned char* data = nullptr;
    ASSERT_EQ(handler->GetBuffer(8, 16, available, data), 0);
    EXPECT_EQ(data, block.data() + 8);
    // Pointer into the block at 8, with 64 − 8 = 56 bytes left; 60 + 8 passes 64 and is refused.
    EXPECT_EQ(available, 56);
    EXPECT_EQ(handler->GetBuffer(60, 8, available, data), -1);
    handler.Reset();
    // Releasing the handler leaves the borrowed block exactly as it was.
    EXPECT_EQ(block, copy);
}

TEST(CBaseFileFormatTest, ABufferShorterThanTheRecordIsIgnored)
{
    RenameTestFile file("100.bin", Counting(100));
    std::vector<uint8_t> block(10, 0xEE);
    CDRRefPtr<CBaseFileFormat> handler = NewBase();
    handler->Init(file.record.Get(), file.stream.Get());
    // The 10-byte block is shorter than the record's 100 bytes, so reads still come from the file;
    // data[0] is 1.
    handler->Init(block.data(), 10, 0);
    int available = 0;
    unsigned char* data = nullptr;
    ASSERT_EQ(handler->GetBuffer(0, 10, available, data), 0);
    EXPECT_EQ(data[0], 1);
}

TEST(CBaseFileFormatTest, FilesOfTwoGibibytesOrMoreGiveNothingToRead)
{
    RenameTestFile file("huge.jpg", Counting(512));
    // 0x80000000 is 2 GiB; at this size the data size becomes 0 and every read is refused.
    file.record->SetFileSize(0x80000000ull);
    CDRRefPtr<CBaseFileFormat> handler = NewBase();
    handler->Init(file.record.Get(), file.stream.Get());
    EXPECT_EQ(handler->GetDataSize(), 0);
    int available = 0;
    unsigned char* data = nullptr;
    EXPECT_EQ(handler->GetBuffer(0, 16, available, data), -1);
}

TEST(CBaseFileFormatTest, InterfaceNamesAndErrors)
{
    CDRRefPtr<CBaseFileFormat> handler = NewBase();
    IRenameFile* self = handler.Get();
    EXPECT_EQ(handler->GetInterface("IRenameFileInterface"), self);
    EXPECT_EQ(handler->GetInterface("IDRUnknownInterface"), self);
    EXPECT_EQ(handler->GetInterface("IDRReferenceInterface"), static_cast<IDRReference*>(handler.Get()));

    // A null name still returns the handler but sets kErrBadPointer.
    EXPECT_EQ(handler->GetInterface(nullptr), self);
    EXPECT_EQ(GetTarskException()->GetExceptionCode(), TarskBased::kErrBadPointer);
    // An interface name the handler does not implement returns itself too, setting kErrGeneral.
    EXPECT_EQ(handler->GetInterface("IDRFileInfoInterface"), self);
    EXPECT_EQ(GetTarskException()->GetExceptionCode(), TarskBased::kErrGeneral);
    EXPECT_EQ(handler->WriteParameter("limit", nullptr, 0), 0);
}

TEST(CPdfRenameTest, KeepsTheName)
{
    RenameTestFile file("12.pdf", {'%', 'P', 'D', 'F', '-', '1', '.', '4'});
    // RunHandler gives the name the handler leaves; for a PDF it is unchanged.
    EXPECT_EQ(file.RunHandler(CreatePdfRename), "12.pdf");
}

TEST(RenameTextTest, CutsNeverSplitACharacter)
{
    struct Case {
        const char* why;
        std::string text;
        size_t maxBytes;
        std::string expected;
    };
    // Cuts drop a whole character: 29 + 2 = 31 passes 30, so the two-byte é goes; the three-byte €
    // at bytes 2..4 passes 4 and goes too.
    const Case kCases[] = {
        {"short text unchanged", "Holiday", 30, "Holiday"},
        {"ASCII cut at the limit", std::string(40, 'a'), 30, std::string(30, 'a')},
        {"two-byte character across the limit", std::string(29, 'a') + "\xC3\xA9", 30, std::string(29, 'a')},
        {"three-byte character across the limit", "ab\xE2\x82\xAC", 4, "ab"},
        {"character ending at the limit", "a\xC3\xA9", 3, "a\xC3\xA9"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(CutUtf8(c.text, c.maxBytes), c.expected);
    }
}

TEST(RenameTextTest, TextEncodingIsGuessedToValidUtf8)
{
    struct Case {
        const char* why;
        std::string bytes;
        std::string expected;
    };
    // clang-format off
    const Case kCases[] = {
        {"ASCII", "Canon", "Canon"},
        {"accented Latin in UTF-8 stays UTF-8", "Caf\xC3\xA9 cr\xC3\xA8me", "Caf\xC3\xA9 cr\xC3\xA8me"},
        {"three-byte UTF-8", "\xE2\x82\xAC" "5", "\xE2\x82\xAC" "5"},
        {"8-bit Latin text", "Caf\xE9", "Caf\xC3\xA9"},
        {"lone continuation byte", "a\x80z", "a\xC2\x80z"},
        {"ends at the first zero", std::string("ab\0cd", 5), "ab"},
        {"over-long form is not UTF-8", "\xC0\xAF", "\xC3\x80\xC2\xAF"},
    };
    // clang-format on
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        // Valid UTF-8 stays as it is; otherwise each byte is re-encoded as the two-byte UTF-8 form
        // of its value, so \xE9 becomes \xC3\xA9, and reading stops at the first zero.
        EXPECT_EQ(
            GetStrEnCode(reinterpret_cast<const unsigned char*>(c.bytes.data()), static_cast<int>(c.bytes.size())),
            c.expected);
    }
    // Reading stops at the embedded zero and every space is dropped.
    EXPECT_EQ(RemoveChar(std::string("NIKON D70\0tail", 14), ' '), "NIKOND70");
    std::string out;
    // The limit of 6 counts characters, not bytes: "Résumé" is six characters but eight UTF-8
    // bytes.
    TrimWStr2Utf8(L"R\u00e9sum\u00e9 final", out, 6);
    EXPECT_EQ(out, "R\xC3\xA9sum\xC3\xA9");
}

}  // namespace
