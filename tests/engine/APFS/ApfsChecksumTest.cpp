/*
 * Checks the APFS object checksum helpers against blocks that the image-making tool has already
 * summed, and against block sizes that cannot hold an object. The real blocks show that the
 * Fletcher-64 sum and the verifier agree with the stored value, and a synthetic zero block
 * isolates the size and null checks.
 */
#include "APFS/ApfsChecksum.h"

#include <gtest/gtest.h>

#include <vector>

#include "ApfsImage.h"
#include "DiskImageTools.h"
#include "PutBytes.h"

using namespace NORV;

namespace {

TEST(ApfsChecksum, AgreesWithTheChecksumsMkapfsWrites)
{
    CTestFolder dir;
    const std::string image = dir.File("apfs.img");
    // A 128 MiB (128 << 20 bytes) image named "Oscar"; without it nothing below can run, so the
    // test stops here.
    ASSERT_TRUE(apfstest::MakeCheckedApfsImage(image, 128ull << 20, "Oscar"));
    // Block 0 (container superblock) and the checkpoint's space manager.
    for (uint64_t block : {uint64_t{0}, apfstest::SpacemanBlock(image)}) {
        SCOPED_TRACE(block);
        std::vector<uint8_t> object = apfstest::ReadApfsBlock(image, block);
        EXPECT_EQ(ApfsFletcher64(ByteSpan(object)), ReadLe64(ByteSpan(object), 0));
        EXPECT_TRUE(ApfsObjVerifyCheckSum(4096, reinterpret_cast<apfs_obj_phys*>(object.data())));
        // One flipped bit past the stored sum must leave that sum stale, so verification has to
        // fail.
        object[100] ^= 1;
        EXPECT_FALSE(ApfsObjVerifyCheckSum(4096, reinterpret_cast<apfs_obj_phys*>(object.data()))) << "one flipped bit";
    }
}

TEST(ApfsChecksum, RefusesWhatIsNoObject)
{
    std::vector<uint8_t> object(4096, 0);
    // The zero block is sealed with its own sum, so only the block size decides each case below.
    PutLe64(object, 0, ApfsFletcher64(ByteSpan(object)));
    apfs_obj_phys* header = reinterpret_cast<apfs_obj_phys*>(object.data());
    EXPECT_TRUE(ApfsObjVerifyCheckSum(4096, header));
    struct tagCase {
        const char* why;
        int64_t blockSize;
    };
    const tagCase kCases[] = {
        {"shorter than a header", 16}, {"not whole words", 4094}, {"past 64 KiB", 131072}, {"negative", -4096}};
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.why);
        EXPECT_FALSE(ApfsObjVerifyCheckSum(c.blockSize, header));
    }
    EXPECT_FALSE(ApfsObjVerifyCheckSum(4096, nullptr));
}

}  // namespace
