/*
 * Tests the zero stream from CreateZeroStream: a read at any offset, even past its size or
 * negative, succeeds and fills the buffer with zeros, while a null buffer gets -1. It has no
 * temporary buffer and no sectors, SetSize only changes the size it reports, and it answers its
 * own interface name with itself.
 */
#include "FileSystemCommon/CDRZeroStream.h"

#include <gtest/gtest.h>

#include <vector>

#include "Common/CDRRefPtr.h"

namespace NORV {
namespace {

TEST(CDRZeroStream, ReadsZerosWhereverAsked)
{
    CDRRefPtr<IDRFileStream> stream = CDRRefPtr<IDRFileStream>::Adopt(CreateZeroStream(100));
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->GetSize(), 100);
    for (long long offset : {0LL, 90LL, 1000LL, -5LL}) {
        // Prefilled with 0xEE so every byte the read fails to write shows up.
        std::vector<unsigned char> out(64, 0xEE);
        EXPECT_EQ(stream->Read(offset, out.data(), 64), 0) << offset;
        EXPECT_EQ(out, std::vector<unsigned char>(64, 0)) << offset;
    }
    EXPECT_EQ(stream->Read(0, nullptr, 10), -1);
    EXPECT_FALSE(stream->SetTmpBufferSize(4096));
    EXPECT_EQ(stream->GetTmpBufferSize(), -1);
    EXPECT_EQ(stream->GetSector(0), -1);
    EXPECT_TRUE(stream->SetSize(7));
    EXPECT_EQ(stream->GetSize(), 7);
    EXPECT_EQ(stream->GetInterface("IDRFileStreamInterface"), static_cast<void*>(stream.Get()));
}

}  // namespace
}  // namespace NORV
