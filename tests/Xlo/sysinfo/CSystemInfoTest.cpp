/*
 * Checks CSystemInfo against a CFakeHostInfo whose version, profile texts and read counters each
 * test sets, and once against the real machine through Instance(). Because the fake's fields can
 * change between calls and it counts how often the hardware and display profiles were read, the
 * tests tell apart a value read on every call, a value kept once it is known, and a missing value
 * that is asked for again.
 */
#include "CSystemInfo.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "FakeHostInfo.h"

using namespace xlo;

namespace {

TEST(CSystemInfoTest, FixedTexts)
{
    CFakeHostInfo host;
    CSystemInfo info(host);
    EXPECT_EQ(info.GetOsName(), "Mac OS X");
    EXPECT_TRUE(info.Is64Bit());
    EXPECT_EQ(info.GetIpAddress(), "");
    EXPECT_EQ(info.GetFreeDiskSpace(), "");
    EXPECT_EQ(info.GetBundleVersion(), "");
}

TEST(CSystemInfoTest, OsVersionIsReadEveryTime)
{
    CFakeHostInfo host;
    CSystemInfo info(host);
    // A fresh fake's version reads as "0.0.0"; setting host.version afterwards shows on the very
    // next call, so the version is never kept.
    EXPECT_EQ(info.GetOsVersion(), "0.0.0");
    host.version = hostinfo::SystemVersion{6, 1, 0};
    EXPECT_EQ(info.GetOsVersion(), "6.1.0");
}

TEST(CSystemInfoTest, ProfileValuesAreKeptOnceKnown)
{
    CFakeHostInfo host;
    host.hardwareProfile =
        "  Processor Name: CPU\n  Processor Speed: 3.00 GHz\n  Total Number of Cores: 4\n"
        "  Memory: 2048 MB\n";
    host.displayProfile = "  Chipset Model: GPU\n";
    CSystemInfo info(host);
    // Two profile lines make the model: the speed comes first, then the name.
    EXPECT_EQ(info.GetProcessorModel(), "3.00 GHz CPU");
    EXPECT_EQ(info.GetProcessorCores(), 4);
    EXPECT_EQ(info.GetMemoryMB(), 2048);
    // With this profile the virtual memory equals the memory, 2048 MB.
    EXPECT_EQ(info.GetVirtualMemoryMB(), 2048);
    EXPECT_EQ(info.GetDisplayChipset(), "GPU");
    EXPECT_EQ(info.GetDisplayChipset(), "GPU");
    // Five getters and a repeated chipset call, yet each profile was read once: found values are
    // kept.
    EXPECT_EQ(host.hardwareReads, 1);
    EXPECT_EQ(host.displayReads, 1);
}

TEST(CSystemInfoTest, MissingValuesAreAskedForAgain)
{
    CFakeHostInfo host;
    host.hardwareProfile = "  Processor Name: CPU\n";
    CSystemInfo info(host);
    // No memory line gives 0, and each call reads the hardware profile again; the chipset call
    // reads the display profile, so hardwareReads stays at 2.
    EXPECT_EQ(info.GetMemoryMB(), 0);
    EXPECT_EQ(info.GetMemoryMB(), 0);
    EXPECT_EQ(info.GetDisplayChipset(), "");
    EXPECT_EQ(host.hardwareReads, 2);
    host.hardwareProfile = "  Memory: 1 GB\n";
    // "1 GB" turns into 1024 MB once the profile has a memory line.
    EXPECT_EQ(info.GetMemoryMB(), 1024);
    EXPECT_EQ(host.displayReads, 1);
    EXPECT_EQ(info.GetDisplayChipset(), "");
    EXPECT_EQ(host.displayReads, 2);
}

TEST(CSystemInfoTest, TheMachineGivesSaneValues)
{
    CSystemInfo& info = CSystemInfo::Instance();
    const std::string version = info.GetOsVersion();
    EXPECT_NE(version, "0.0.0");
    EXPECT_EQ(std::count(version.begin(), version.end(), '.'), 2);
    // This machine's /proc always tells cores and memory.
    EXPECT_GT(info.GetProcessorCores(), 0);
    EXPECT_GT(info.GetMemoryMB(), 0);
}

}  // namespace
