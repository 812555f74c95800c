/*
 * Checks that CDRPartition turns the nodes of an information store into a 432-byte
 * tagPartition_Information record, comparing the whole record byte for byte with a golden buffer
 * built by PutLe and PutText. The layout these buffers pin down is as follows: integers sit in the
 * first 96 bytes, four 16-byte GUIDs sit in 24-byte slots from byte 96, and three strings sit in
 * 80-byte slots from byte 192. Further tests show that a null store gives all zeros, and that
 * values too wide for their field are cut or left out. They also show that a record handed to
 * SetPartitionInformation comes back unchanged from GetPartitionInformation, and that null record
 * pointers are refused.
 */
#include "Common/CDRPartition.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Common/CDRInformation.h"
#include "DataRecoveryCommon/DRInformationIds.h"
#include "FileSystem/IDRFileSystem.h"
#include "PutBytes.h"

namespace NORV {
namespace {

using Bytes = std::vector<uint8_t>;

// Copies the characters without a terminator and without a bounds check, so offset plus length
// must fit in the buffer; the terminator comes from the golden buffer already being zero.
void PutText(Bytes& bytes, size_t offset, const std::string& text)
{
    std::memcpy(bytes.data() + offset, text.data(), text.size());
}

Bytes RecordBytes(IDRInformation* store)
{
    tagPartition_Information record;
    // Filling with 0xEE first means any byte the call does not write, padding and slot tails
    // included, differs from the golden zeros and fails the comparison.
    std::memset(&record, 0xEE, sizeof(record));
    // The call must succeed even for a null store, since the null-store test goes through this
    // helper too.
    EXPECT_TRUE(CDRPartition(store).GetPartitionInformation(&record));
    const auto* begin = reinterpret_cast<const uint8_t*>(&record);
    return Bytes(begin, begin + sizeof(record));
}

TEST(CDRPartition, RecordBytesFromAFullStore)
{
    CDRInformation store;
    store.AddNode(kPartitionInfoDiskNumber, 3ll);
    // -1 in a 4-byte field reads back as 0xFFFFFFFF in the golden buffer.
    store.AddNode(kPartitionInfoPartitionNumber, -1ll);
    // Volume index and drive type occupy 2-byte fields at offsets 8 and 10.
    store.AddNode(kPartitionInfoVolumeIndex, 2ll);
    store.AddNode(kPartitionInfoDriveType, 0x7ll);
    store.AddNode(kPartitionInfoHeads, 255ll);
    store.AddNode(kPartitionInfoSectorsPerTrack, 63ll);
    store.AddNode(kPartitionInfoBytesPerSector, 4096ll);
    store.AddNode(kPartitionInfoExtraValue, 0x55ll);
    store.AddNode(kPartitionInfoFileSystemType, static_cast<long long>(kFileSystemApfs));
    store.AddNode(kPartitionInfoStartOffset, 0x100000ll);
    store.AddNode(kPartitionInfoSizeBytes, 0x123456789All);
    store.AddNode(kPartitionInfoFreeSpaceBytes, 0x1000ll);
    store.AddNode(kPartitionInfoSectorCount, 0x91A2B3Cll);
    store.AddNode(kPartitionInfoStartSector, 2048ll);
    store.AddNode(kPartitionInfoBootSector, 2049ll);
    store.AddNode(kPartitionInfoCylinders, 77ll);
    // Distinct first and last bytes make a GUID copied to the wrong offset or cut short visible in
    // the comparison.
    const uint8_t guid[16] = {0xA0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 0xAF};
    store.AddNode(kPartitionInfoDeviceGuid, guid, 16);
    store.AddNode(kPartitionInfoMediaGuid, guid, 16);
    store.AddNode(kPartitionInfoVolumeGuid, guid, 16);
    store.AddNode(kPartitionInfoExtraGuid, guid, 16);
    store.AddNode(kPartitionInfoVolumeId, std::string("UUID-1"));
    store.AddNode(kPartitionInfoVolumeName, std::string("Photos"));
    store.AddNode(kPartitionInfoMediaName, std::string("Card"));

    Bytes golden(432, 0);
    // Bytes 28 to 31 get no value, so the call must write zeros into that gap for the record to
    // match.
    PutLe(golden, 0, 3, 4);
    PutLe(golden, 4, 0xFFFFFFFF, 4);
    PutLe(golden, 8, 2, 2);
    PutLe(golden, 10, 7, 2);
    PutLe(golden, 12, 255, 4);
    PutLe(golden, 16, 63, 4);
    PutLe(golden, 20, 4096, 4);
    PutLe(golden, 24, 0x55, 4);
    PutLe(golden, 32, kFileSystemApfs, 8);
    PutLe(golden, 40, 0x100000, 8);
    PutLe(golden, 48, 0x123456789A, 8);
    PutLe(golden, 56, 0x1000, 8);
    PutLe(golden, 64, 0x91A2B3C, 8);
    PutLe(golden, 72, 2048, 8);
    PutLe(golden, 80, 2049, 8);
    PutLe(golden, 88, 77, 8);
    // Each 16-byte GUID fills only part of its 24-byte slot; for example, bytes 112 to 119 stay
    // zero before the next slot at 120.
    for (size_t offset : {96, 120, 144, 168}) std::memcpy(golden.data() + offset, guid, 16);
    // The string slots are 80 bytes each: 192, 272 and 352, and 352 + 80 = 432 ends the record.
    PutText(golden, 192, "UUID-1");
    PutText(golden, 272, "Photos");
    PutText(golden, 352, "Card");

    EXPECT_EQ(RecordBytes(&store), golden);
}

// With no store the call still succeeds and overwrites every 0xEE byte with zero.
TEST(CDRPartition, NullStoreGivesAnAllZeroRecord) { EXPECT_EQ(RecordBytes(nullptr), Bytes(432, 0)); }

TEST(CDRPartition, FieldsTakeWhatFitsThem)
{
    CDRInformation store;
    // Only the low 32 bits are kept, so 0x100000005 becomes 5; likewise 0x12345 in a 2-byte field
    // becomes 0x2345.
    store.AddNode(kPartitionInfoDiskNumber, 0x100000005ll);
    store.AddNode(kPartitionInfoVolumeIndex, 0x12345ll);
    // 100 characters are cut to 79 so the terminator still fits in the 80-byte slot; an empty
    // string gives a leading zero.
    store.AddNode(kPartitionInfoVolumeName, std::string(100, 'n'));
    store.AddNode(kPartitionInfoMediaName, std::string());
    // A 30-byte blob does not fit the 24-byte slot and is dropped entirely, while a blob of
    // exactly 24 bytes is copied.
    const uint8_t longGuid[30] = {1, 2, 3};
    store.AddNode(kPartitionInfoDeviceGuid, longGuid, sizeof(longGuid));
    const uint8_t exactGuid[24] = {9, 9, 9};
    store.AddNode(kPartitionInfoMediaGuid, exactGuid, sizeof(exactGuid));

    tagPartition_Information record;
    ASSERT_TRUE(CDRPartition(&store).GetPartitionInformation(&record));
    EXPECT_EQ(record.diskNumber, 5);
    EXPECT_EQ(record.volumeIndex, 0x2345);
    EXPECT_EQ(record.fileSystemType, 0) << "no id 15 in the store";
    EXPECT_EQ(std::string(record.volumeName), std::string(79, 'n'));
    EXPECT_EQ(record.mediaName[0], 0);
    EXPECT_EQ(Bytes(record.deviceGuid, record.deviceGuid + 24), Bytes(24, 0)) << "a blob over 24 bytes is left out";
    EXPECT_EQ(Bytes(record.mediaGuid, record.mediaGuid + 3), (Bytes{9, 9, 9}));
}

TEST(CDRPartition, RecordInAndOut)
{
    // With a null store, Set keeps the record itself; the 0x5A fill covers padding too, so the
    // memcmp proves all bytes round-trip.
    CDRPartition partition(nullptr);
    tagPartition_Information in;
    std::memset(&in, 0x5A, sizeof(in));
    EXPECT_TRUE(partition.SetPartitionInformation(&in));
    tagPartition_Information out{};
    EXPECT_TRUE(partition.GetPartitionInformation(&out));
    EXPECT_EQ(std::memcmp(&in, &out, sizeof(in)), 0);
    // Null record pointers are refused by both directions, after the stored record has already
    // been set.
    EXPECT_FALSE(partition.SetPartitionInformation(nullptr));
    EXPECT_FALSE(partition.GetPartitionInformation(nullptr));
}

}  // namespace
}  // namespace NORV
