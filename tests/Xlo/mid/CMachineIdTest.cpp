/*
 * Tests how a machine identifier is derived: CMidSources reads the platform serial, the Ethernet
 * address and the disk serial through a CFakeHostInfo that counts its reads, and
 * CMachineId::Compute turns the first source that is not empty into 32 lowercase hex characters.
 * When no source gives anything, each computation yields a different identifier. A CMachineId
 * computes only once, then serves its text through GetMid, GetMidEx for the accepted versions, and
 * a fixed-layout record from CopyRecord.
 */
#include "CMachineId.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "FakeHostInfo.h"

using namespace xlo;

namespace {

// A fixed address, so identifiers taken from the Ethernet source can be compared with constant
// expected text.
const hostinfo::MacAddress kMac = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};

// Checks only the shape, because an identifier made without hardware sources cannot be compared
// with fixed text.
bool IsLowerHex32(const std::string& text)
{
    return text.size() == 32 && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// Builds new sources and a new identifier on each call, so nothing cached by an earlier call
// carries over; standard output is captured and thrown away because reading the sources can print.
std::string ComputedMid(const CFakeHostInfo& host)
{
    CMidSources sources(host);
    CMachineId machineId;
    testing::internal::CaptureStdout();
    machineId.Compute(sources);
    testing::internal::GetCapturedStdout();
    return machineId.GetMid();
}

// Sources are tried in a fixed order (platform serial, then Ethernet address, then disk serial);
// the second and third cases share one identifier, so the disk serial is ignored once an Ethernet
// address exists.
TEST(CMachineIdTest, FirstHardwareSourceGivesTheIdentifier)
{
    struct Case {
        const char* why;
        const char* serial;
        bool hasMac;
        const char* disk;
        const char* mid;  // MD5 of "MACOSX-" and the source's text
    };
    const Case cases[] = {
        {"platform serial wins over everything", "C02ABC123XYZ", true, "S3Z9NB0K123456A",
         "bde57833a86707347d65fe21d288fd41"},
        {"only the Ethernet address", "", true, "", "fea73f61f8926d10e2ff44ed4e1d888c"},
        {"Ethernet address before the disk serial", "", true, "S3Z9NB0K123456A", "fea73f61f8926d10e2ff44ed4e1d888c"},
        {"only the disk serial", "", false, "S3Z9NB0K123456A", "008317c3f473b1e37fae0c7fc4adc771"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        CFakeHostInfo host;
        host.platformSerial = c.serial;
        if (c.hasMac) host.ethernet = kMac;
        host.diskSerial = c.disk;
        EXPECT_EQ(ComputedMid(host), c.mid);
        EXPECT_EQ(ComputedMid(host), c.mid);  // the same machine, the same identifier
    }
}

// Two fresh computations on a host with no sources must each look like a valid identifier and
// still differ.
TEST(CMachineIdTest, WithoutHardwareSourcesEveryStartDiffers)
{
    CFakeHostInfo host;
    const std::string first = ComputedMid(host);
    const std::string second = ComputedMid(host);
    EXPECT_TRUE(IsLowerHex32(first)) << first;
    EXPECT_TRUE(IsLowerHex32(second)) << second;
    EXPECT_NE(first, second);
}

// The second Compute neither reads the host again (serialReads stays 1) nor replaces the first
// result, although the serial has changed.
TEST(CMachineIdTest, ComputedOnce)
{
    CFakeHostInfo host;
    host.platformSerial = "C02ABC123XYZ";
    CMidSources sources(host);
    CMachineId machineId;
    machineId.Compute(sources);
    host.platformSerial = "OTHER";
    machineId.Compute(sources);
    EXPECT_STREQ(machineId.GetMid(), "bde57833a86707347d65fe21d288fd41");
    EXPECT_EQ(host.serialReads, 1);
}

// The record is two zero bytes, then five null-ended copies of the identifier every 64 bytes,
// starting at 2 and ending at 322, then zeros up to kMidRecordBytes; the 0xEE bytes around it
// expose any write past the end.
TEST(CMachineIdTest, RecordLayout)
{
    CFakeHostInfo host;
    host.platformSerial = "C02ABC123XYZ";
    CMidSources sources(host);
    CMachineId machineId;
    machineId.Compute(sources);
    unsigned char record[kMidRecordBytes + 8];
    memset(record, 0xEE, sizeof(record));
    machineId.CopyRecord(record);
    EXPECT_EQ(record[0], 0);
    EXPECT_EQ(record[1], 0);
    const std::string mid = "bde57833a86707347d65fe21d288fd41";
    for (size_t offset : {2u, 66u, 130u, 194u, 258u}) {
        SCOPED_TRACE(offset);
        // Building a string from the pointer stops at the first null, so this also checks that a
        // terminator follows the 32 characters.
        EXPECT_EQ(std::string(reinterpret_cast<char*>(record + offset)), mid);
    }
    for (size_t i = 322; i < kMidRecordBytes; ++i) EXPECT_EQ(record[i], 0) << i;
    // Exactly 386 bytes are written.
    EXPECT_EQ(record[kMidRecordBytes], 0xEE);
}

// GetMidEx answers only for versions 0, 1, 2 and 20; SetMidVersion refuses 21 and the huge
// unsigned value from -1, accepts 7 although GetMidEx(7) is null, and GetMid is the same text
// after each call.
TEST(CMachineIdTest, Versions)
{
    CFakeHostInfo host;
    host.platformSerial = "C02ABC123XYZ";
    CMidSources sources(host);
    CMachineId machineId;
    machineId.Compute(sources);
    const std::string mid = machineId.GetMid();
    for (int version : {0, 1, 2, 20}) {
        SCOPED_TRACE(version);
        ASSERT_NE(machineId.GetMidEx(version), nullptr);
        EXPECT_EQ(machineId.GetMidEx(version), mid);
    }
    for (int version : {-1, 3, 7, 19, 21}) {
        SCOPED_TRACE(version);
        EXPECT_EQ(machineId.GetMidEx(version), nullptr);
    }
    EXPECT_FALSE(machineId.SetMidVersion(21));
    EXPECT_FALSE(machineId.SetMidVersion(static_cast<unsigned>(-1)));
    EXPECT_TRUE(machineId.SetMidVersion(7));
    EXPECT_EQ(machineId.GetMid(), mid);
    EXPECT_TRUE(machineId.SetMidVersion(1));
    EXPECT_EQ(machineId.GetMid(), mid);
}

// Before Compute, GetMid gives an empty string, never a null pointer.
TEST(CMachineIdTest, BeforeTheComputationTheTextIsEmpty)
{
    CMachineId machineId;
    ASSERT_NE(machineId.GetMid(), nullptr);
    EXPECT_STREQ(machineId.GetMid(), "");
}

TEST(CMidSourcesTest, EachSourceKeepsWhatItRead)
{
    CFakeHostInfo host;
    CMidSources sources(host);
    testing::internal::CaptureStdout();
    EXPECT_EQ(sources.GetPlatformSerial(), "");
    EXPECT_EQ(sources.GetEthernetAddress(), "");
    EXPECT_EQ(sources.GetDiskSerial(), "");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "GetMACAddress returned 0x00000005\n");

    host.platformSerial = "SERIAL";
    host.ethernet = kMac;
    host.diskSerial = "DISK";
    // The serial is asked again while empty; the others keep their first answer.
    EXPECT_EQ(sources.GetPlatformSerial(), "SERIAL");
    EXPECT_EQ(sources.GetEthernetAddress(), "");
    EXPECT_EQ(sources.GetDiskSerial(), "");
    host.platformSerial = "CHANGED";
    EXPECT_EQ(sources.GetPlatformSerial(), "SERIAL");
    // The serial was read twice, once while empty and once giving SERIAL, and is then kept even
    // after the host's value changes.
    EXPECT_EQ(host.serialReads, 2);
    EXPECT_EQ(host.ethernetReads, 1);
    EXPECT_EQ(host.diskReads, 1);
}

// Each byte becomes two uppercase hex digits joined by hyphens, so 0x01 gives "01" and 0x00 gives
// "00".
TEST(CMidSourcesTest, EthernetAddressText)
{
    CFakeHostInfo host;
    host.ethernet = hostinfo::MacAddress{0xAB, 0x01, 0xFF, 0x00, 0x10, 0xC0};
    CMidSources sources(host);
    EXPECT_EQ(sources.GetEthernetAddress(), "AB-01-FF-00-10-C0");
}

// A 300-character serial keeps only its first 258 characters.
TEST(CMidSourcesTest, PlatformSerialIsCutTo258Characters)
{
    CFakeHostInfo host;
    host.platformSerial = std::string(300, 'S');
    CMidSources sources(host);
    EXPECT_EQ(sources.GetPlatformSerial(), std::string(258, 'S'));
}

}  // namespace
