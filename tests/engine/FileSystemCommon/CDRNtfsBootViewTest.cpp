/*
 * Checks that CDRNtfsBootView reads the sector size, total sector count and extended-signature
 * state from fixed offsets of a boot sector and refuses spans under 512 bytes. It also checks that
 * the 0x55 0xAA boot signature is found either at bytes 510 and 511 or at the end of a larger
 * sector.
 */
#include "FileSystemCommon/CDRNtfsBootView.h"

#include <gtest/gtest.h>

#include <vector>

#include "BootSignature.h"
#include "PutBytes.h"

namespace NORV {
namespace {

TEST(CDRNtfsBootViewTest, ReadsTheFieldsOfAWholeSector)
{
    std::vector<uint8_t> boot(512, 0);
    PutLe16(boot, 11, 4096);
    PutLe32(boot, 36, 0x00800080);
    PutLe64(boot, 40, 123456789);
    const std::optional<CDRNtfsBootView> view = CDRNtfsBootView::From(ByteSpan(boot));
    ASSERT_TRUE(view);
    EXPECT_EQ(view->BytesPerSector(), 4096);
    EXPECT_TRUE(view->HasExtendedSignature());
    EXPECT_EQ(view->TotalSectors(), 123456789u);
    // 511 bytes is one short of a whole 512-byte sector, so Check refuses the span before it reads
    // any field.
    EXPECT_EQ(CDRNtfsBootView::Check(ByteSpan(boot.data(), 511)), eNtfsBootCheck::TooShort);
    EXPECT_EQ(CDRNtfsBootView::Check(ByteSpan()), eNtfsBootCheck::TooShort);
}

TEST(DRBootSignatureTest, FindsTheSignatureAtEitherPlace)
{
    std::vector<uint8_t> sector(4096, 0);
    EXPECT_FALSE(HasBootSignatureAnywhere(ByteSpan(sector), 4096));
    sector[4094] = 0x55;
    sector[4095] = 0xAA;
    EXPECT_FALSE(HasBootSignature(ByteSpan(sector)));
    EXPECT_TRUE(HasBootSignatureAnywhere(ByteSpan(sector), 4096));
    EXPECT_FALSE(HasBootSignatureAnywhere(ByteSpan(sector.data(), 2048), 4096)) << "the sector's end is not held";
    sector[510] = 0x55;
    sector[511] = 0xAA;
    EXPECT_TRUE(HasBootSignature(ByteSpan(sector)));
    EXPECT_FALSE(HasBootSignature(ByteSpan(sector.data(), 511)));
}

}  // namespace
}  // namespace NORV
