/*
 * Checks the two places a boot signature is looked for: bytes 510 and 511, and the last two bytes
 * of a sector of the given size.
 */
#include "BootSignature.h"

#include <gtest/gtest.h>

#include <vector>

namespace ondisk {
namespace {

TEST(BootSignature, FoundAtEitherPlace)
{
    std::vector<uint8_t> sector(4096, 0);
    EXPECT_FALSE(HasBootSignatureAnywhere(ByteSpan(sector), 4096));
    sector[4094] = 0x55;
    sector[4095] = 0xAA;
    EXPECT_FALSE(HasBootSignature(ByteSpan(sector)));
    EXPECT_TRUE(HasBootSignatureAnywhere(ByteSpan(sector), 4096));
    // With only 2048 bytes held, bytes 4094 and 4095 lie outside the span.
    EXPECT_FALSE(HasBootSignatureAnywhere(ByteSpan(sector.data(), 2048), 4096)) << "the sector's end is not held";
    sector[510] = 0x55;
    sector[511] = 0xAA;
    EXPECT_TRUE(HasBootSignature(ByteSpan(sector)));
    // 511 bytes cannot hold byte 511.
    EXPECT_FALSE(HasBootSignature(ByteSpan(sector.data(), 511)));
}

}  // namespace
}  // namespace ondisk
