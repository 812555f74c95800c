/*
 * Tests the process-wide registry that maps file-system type codes to a driver create function and
 * an optional lost-volume test function. The tests read the built-in rows and the paired codes
 * that share functions, and list every registered type. They probe GetFileSystemDrvMode's table,
 * register spare codes to see replacement rules, and race registrations against lookups on
 * threads. They also create drivers through CreateFileSystemDrv and check the error codes
 * GetInterface records. Since the registry lives as long as the process, the tests that write to
 * it use codes no built-in driver uses.
 */
#include "Scaner/CDRFileSystemDrvMgr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "Common/CDRRefPtr.h"
#include "DataManager/IDRDataManager.h"
#include "Device/IDRDevice.h"
#include "FileSystem/IDRFileSystem.h"
#include "MemoryDevice.h"
#include "Scaner/CDRRawFastScan.h"
#include "Scaner/DRFileSystemDrvEntries.h"
#include "TarskBased/TarskErrors.h"
#include "vessgrid/vessgrid.h"

namespace NORV {
namespace {

using Registry = CDRRefPtr<IDRFileSystemDrvMgr>;
using Driver = CDRRefPtr<IDRFileSystemDrv>;

// Adopt takes the reference GetFileSystemDrvMgr returns.
Registry TheRegistry() { return Registry::Adopt(GetFileSystemDrvMgr()); }

// Create and test functions that return no driver; they give registrations non-null pointers to
// compare against.
IDRFileSystemDrv* CreateNothing(IDRFileSystem*, IDRDataManager*, IDRTaskCtrl*, unsigned long long, unsigned long long)
{
    return nullptr;
}

IDRFileSystemDrv* TestNothing(IDRFileNodeList*, IDRFileSystemDrv*, IDRDevice*, IDRDataManager*, IDRTaskCtrl*, int)
{
    return nullptr;
}

TEST(FileSystemDrvMgr, IsOneProcessWideObject)
{
    Registry first = TheRegistry();
    Registry second = TheRegistry();
    ASSERT_TRUE(first);
    EXPECT_EQ(first.Get(), second.Get());
    // Asking for its own interface returns the same object pointer.
    EXPECT_EQ(first->GetInterface(kIDRFileSystemDrvMgrInterface), static_cast<void*>(first.Get()));
}

TEST(FileSystemDrvMgr, BuiltInRowsNameTheirDrivers)
{
    struct Row {
        const char* why;
        int type;
        bool created;  // a create function is registered
        bool tested;   // a lost-volume test is registered
    };
    const Row kRows[] = {
        {"NTFS", kFileSystemNtfs, true, true},
        {"NTFS found as a range", kFileSystemNtfsRange, true, true},
        {"exFAT", kFileSystemExfat, true, true},
        {"exFAT found as a range", kFileSystemExfatRange, true, true},
        {"FAT32", kFileSystemFat32, true, true},
        {"FAT32 found as a range", kFileSystemFat32Range, true, true},
        {"no recognised file system", kFileSystemUnknown, true, false},
        {"whole disk", kFileSystemWholeDisk, true, false},
        {"APFS: found only by its container", kFileSystemApfs, true, false},
        {"gaps are made under 256 but report 254", kFileSystemRawRange, false, false},
        {"a type widened with its sign is not 0xFFFFFFFF", -1, false, false},
        {"unknown code", 1, false, false},
    };
    Registry registry = TheRegistry();
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.why);
        // created and tested record whether each function pointer is present, not which one it is.
        EXPECT_EQ(registry->GetFileSystemDrvCreateFunc(row.type) != nullptr, row.created);
        EXPECT_EQ(registry->GetFileSystemDrvTestFunc(row.type) != nullptr, row.tested);
    }
}

TEST(FileSystemDrvMgr, SecondCodeSharesTheFunctionsOfTheFirst)
{
    Registry registry = TheRegistry();
    // Each second code must return exactly the functions of the first code in its pair.
    const int kPairs[][2] = {{kFileSystemNtfs, kFileSystemNtfsRange},
                             {kFileSystemExfat, kFileSystemExfatRange},
                             {kFileSystemFat32, kFileSystemFat32Range},
                             {kFileSystemUnknown, kFileSystemWholeDisk}};
    for (const auto& pair : kPairs) {
        SCOPED_TRACE(pair[1]);
        EXPECT_EQ(registry->GetFileSystemDrvCreateFunc(pair[0]), registry->GetFileSystemDrvCreateFunc(pair[1]));
        EXPECT_EQ(registry->GetFileSystemDrvTestFunc(pair[0]), registry->GetFileSystemDrvTestFunc(pair[1]));
    }
    EXPECT_EQ(registry->GetFileSystemDrvTestFunc(kFileSystemNtfs), &TestFileSystemDrvNtfs);
    EXPECT_EQ(registry->GetFileSystemDrvTestFunc(kFileSystemExfat), &TestFileSystemDrvExfat);
    EXPECT_EQ(registry->GetFileSystemDrvTestFunc(kFileSystemFat32), &TestFileSystemDrvFat32);
}

TEST(FileSystemDrvMgr, ListsEveryRegisteredTypeOnlyWhenThereIsRoom)
{
    Registry registry = TheRegistry();
    // A null array with size 0 returns the number of registered types.
    const int count = registry->GetAllRegisterFileSystems(nullptr, 0);
    ASSERT_GE(count, 9);

    // Filling with 0xAB shows whether any slot was written.
    std::vector<unsigned long long> types(count, 0xAB);
    // An array one slot short is left untouched, and the call returns the size it needs.
    EXPECT_EQ(registry->GetAllRegisterFileSystems(types.data(), count - 1), count);
    EXPECT_TRUE(std::all_of(types.begin(), types.end(), [](unsigned long long t) { return t == 0xAB; }))
        << "a short array is not written";

    // With enough room the call fills the array and returns 0.
    EXPECT_EQ(registry->GetAllRegisterFileSystems(types.data(), count), 0);
    // Sorting lets binary_search look up each expected code.
    std::sort(types.begin(), types.end());
    for (unsigned long long type : {7ull, 12ull, 253ull, 254ull, 255ull, 263ull, 268ull, 509ull, 687ull}) {
        SCOPED_TRACE(type);
        EXPECT_TRUE(std::binary_search(types.begin(), types.end(), type));
    }
}

TEST(FileSystemDrvMgr, ModeTableHoldsFourteenCategories)
{
    struct Row {
        int index;
        int mode;
    };
    // Indexes 0 to 13 hold modes; 14, negative indexes and the int limits all give 0.
    const Row kRows[] = {{0, 0x27},   {1, 0x26},   {2, 0x24}, {3, 0x87},  {4, 0x47},      {5, 0x86},
                         {6, 0x46},   {7, 0x84},   {8, 0x44}, {9, 0x10F}, {10, 0x10E},    {11, 0x10C},
                         {12, 0x490}, {13, 0x690}, {14, 0},   {-1, 0},    {INT32_MIN, 0}, {INT32_MAX, 0}};
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.index);
        EXPECT_EQ(GetFileSystemDrvMode(row.index), row.mode);
    }
}

TEST(FileSystemDrvMgr, RegisteringAgainReplacesAndTheFirstRowOfATypeStays)
{
    // The registry is the process's: the test uses a code no driver has.
    constexpr unsigned long long kSpareType = 0x7E57;
    // Each step calls CreateInstance again, so the rows written through one call are read back
    // through the next.
    auto Registry = [] { return CDRFileSystemDrvMgr::CreateInstance(); };
    // Registering with a null create function returns -1 and adds no row.
    EXPECT_EQ(Registry()->RegisterFileSystem(kSpareType, nullptr, &TestNothing), -1) << "a create function is needed";
    EXPECT_EQ(Registry()->GetFileSystemDrvCreateFunc(static_cast<int>(kSpareType)), nullptr);

    // A null test function is accepted; the row then reports no test.
    EXPECT_EQ(Registry()->RegisterFileSystem(kSpareType, &CreateNothing, nullptr), 0);
    EXPECT_EQ(Registry()->GetFileSystemDrvTestFunc(static_cast<int>(kSpareType)), nullptr);
    // Registering the same code again replaces the row, and the test function now shows up.
    EXPECT_EQ(Registry()->RegisterFileSystem(kSpareType, &CreateNothing, &TestNothing), 0);
    EXPECT_EQ(Registry()->GetFileSystemDrvTestFunc(static_cast<int>(kSpareType)), &TestNothing);

    // RegisterFileSystemFunc refuses a code that already has a row, so the earlier test function
    // is kept.
    EXPECT_FALSE(Registry()->RegisterFileSystemFunc(kSpareType, FILE_SYSTEM_DRV_FUNC{&CreateNothing, nullptr}));
    FILE_SYSTEM_DRV_FUNC kept;
    ASSERT_TRUE(Registry()->GetFileSystemDrvFunc(kSpareType, kept));
    EXPECT_EQ(kept.test, &TestNothing) << "the first record of a type stays";
}

TEST(FileSystemDrvMgr, LookUpsAndLateRegistrationsMayRunTogether)
{
    Registry registry = TheRegistry();
    const FileSystemDrvCreateFunc raw = registry->GetFileSystemDrvCreateFunc(kFileSystemUnknown);
    ASSERT_NE(raw, nullptr);
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // Even threads register 2000 new codes each in ranges 4096 apart that cannot overlap. Odd
        // threads look up kFileSystemUnknown and count any answer other than the one read before
        // the threads began.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i) {
                if (t % 2 == 0) {
                    // Spare codes: each new one may make the map grow under the readers.
                    registry->RegisterFileSystem(0x7E600000ull + t * 4096 + i % 4096, &CreateNothing, nullptr);
                } else if (registry->GetFileSystemDrvCreateFunc(kFileSystemUnknown) != raw) {
                    ++wrong;
                }
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(FileSystemDrvMgr, CreatesTheDriverOfATypeOrNothing)
{
    // 64 sectors of 512 bytes.
    CDRRefPtr<IDRDevice> device = MakeMemoryDevice(std::vector<uint8_t>(64 * 512), 512);
    CDRRefPtr<IDRFileSystem> fileSystem = CDRRefPtr<IDRFileSystem>::Adopt(
        CreateFileSystemRaw(kFileSystemRawRange, device.Get(), nullptr, 0, 64, 0, nullptr, 0));
    ASSERT_TRUE(fileSystem);

    struct Row {
        const char* why;
        int type;
        bool raw;
    };
    const Row kRows[] = {
        {"no recognised file system", kFileSystemUnknown, true},
        {"whole disk", kFileSystemWholeDisk, true},
        {"nothing is registered under 256", kFileSystemRawRange, false},
        {"unknown code", 3, false},
    };
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.why);
        Driver driver = Driver::Adopt(CreateFileSystemDrv(row.type, fileSystem.Get(), nullptr, nullptr, 0, 0));
        // The rows with a registered raw driver yield a CDRRawFastScan; the others yield no
        // driver.
        EXPECT_EQ(dynamic_cast<CDRRawFastScan*>(driver.Get()) != nullptr, row.raw);
    }
}

TEST(FileSystemDrvMgr, InterfaceNamesFailAsRecorded)
{
    Registry registry = TheRegistry();
    EXPECT_EQ(registry->GetInterface(kIDRUnknownInterface), static_cast<void*>(registry.Get()));
    EXPECT_NE(registry->GetInterface(kIDRReferenceInterface), nullptr);
    // An unknown interface name returns null and records a general error.
    EXPECT_EQ(registry->GetInterface("IDRScannerInterface"), nullptr);
    EXPECT_EQ(GetTarskException()->GetExceptionCode(), TarskBased::kErrGeneral);
    // A null name returns null and records a bad-pointer error instead.
    EXPECT_EQ(registry->GetInterface(nullptr), nullptr);
    EXPECT_EQ(GetTarskException()->GetExceptionCode(), TarskBased::kErrBadPointer);
}

}  // namespace
}  // namespace NORV
