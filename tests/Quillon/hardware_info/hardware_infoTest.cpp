/*
 * Checks the hardware queries that read a host-info source: the MAC address as six uppercase hex
 * pairs joined by hyphens, the disk serial passed through unchanged, and the stub queries that
 * clear their outputs and report zero.
 */
#include "hardware_info.h"

#include <gtest/gtest.h>

#include "FakeHostInfo.h"

using namespace hardware_info;

namespace {

TEST(hardware_infoTest, MacAddress)
{
    CFakeHostInfo host;
    host.ethernet = hostinfo::MacAddress{0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e};
    EXPECT_EQ(get_mac_address(host), "00-1A-2B-3C-4D-5E");
    host.ethernet = hostinfo::MacAddress{};
    EXPECT_EQ(get_mac_address(host), "00-00-00-00-00-00");
}

// A fake without an ethernet address gives an empty answer and prints its status 0x00000005 to
// stdout.
TEST(hardware_infoTest, NoPrimaryInterfaceAnswersEmptyAndSaysSo)
{
    CFakeHostInfo host;
    testing::internal::CaptureStdout();
    EXPECT_EQ(get_mac_address(host), "");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "GetMACAddress returned 0x00000005\n");
}

TEST(hardware_infoTest, DiskSerial)
{
    CFakeHostInfo host;
    EXPECT_EQ(get_disk_serialno(host), "");
    host.diskSerial = "S3Z9NB0K123456A";
    EXPECT_EQ(get_disk_serialno(host), "S3Z9NB0K123456A");
    // The two overloads that read the real host answer alike.
    EXPECT_EQ(get_disk_serialno(), get_disk_serialno_ex());
}

// Memory and list outputs are cleared and the calls give 0; get_cpu_info returns true but leaves
// cores at 3, and no virtual machine is reported.
TEST(hardware_infoTest, NeutralStubs)
{
    _MemoryInfo memory;
    memory.totalBytes = 5;
    EXPECT_EQ(get_memory_info(memory), 0);
    EXPECT_EQ(memory.totalBytes, 0u);

    _CPUInfo cpu;
    cpu.cores = 3;
    EXPECT_TRUE(get_cpu_info(cpu));
    EXPECT_EQ(cpu.cores, 3);

    std::vector<_DiskInfo> disks(2);
    EXPECT_EQ(get_disk_info(disks), 0);
    EXPECT_TRUE(disks.empty());
    std::vector<std::string> cards{"x"};
    EXPECT_EQ(get_video_card_info(cards), 0);
    EXPECT_TRUE(cards.empty());
    cards = {"y"};
    EXPECT_EQ(get_audio_card_info(cards), 0);
    EXPECT_TRUE(cards.empty());
    std::vector<_MonitorInfo> monitors(1);
    EXPECT_EQ(get_monitor_info(monitors), 0);
    EXPECT_TRUE(monitors.empty());
    EXPECT_FALSE(check_virtual_machine());
}

}  // namespace
