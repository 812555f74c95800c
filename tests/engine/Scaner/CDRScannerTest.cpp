/*
 * Tests the scanner and the scanner manager. They check that each object answers interface queries
 * by name and records an error code for foreign or null names, and how a scanner holds the file
 * system it was last asked to scan. They also check that the manager is one shared object that
 * files no scanners, and that a scanner from the device manager reports its device and a data
 * manager. Reference counts are read through IDRReference to see which objects hold references.
 */
#include "Scaner/CDRScanner.h"

#include <gtest/gtest.h>

#include "CParserScanDriver.h"
#include "DeviceManager/CDRDeviceManager.h"
#include "DeviceManager/DRScannerServices.h"
#include "FileSystem/IDRFileSystem.h"
#include "Scaner/CDRScannerMgr.h"
#include "TarskBased/TarskErrors.h"
#include "vessgrid/vessgrid.h"

using namespace NORV;

namespace {

// Reads the current reference count of any object through its IDRReference interface.
int CountOf(IDRUnknown* object) { return dynamic_cast<IDRReference*>(object)->GetCount(); }

struct tagNameCase {
    const char* why;
    const char* name;
    bool answers;
    int recorded;  // 0: nothing recorded
};

// The exception record is cleared before each query, so every row sees only the code that its own
// query left; 0 means nothing was recorded.
void ExpectInterfaces(IDRUnknown& object, const char* ownName)
{
    const tagNameCase cases[] = {
        {"its own interface", ownName, true, 0},
        {"the common root", kIDRUnknownInterface, true, 0},
        {"the reference count", kIDRReferenceInterface, true, 0},
        {"another object's interface", kIDRDeviceInterface, false, TarskBased::kErrGeneral},
        {"no name", nullptr, false, TarskBased::kErrBadPointer},
    };
    for (const tagNameCase& c : cases) {
        SCOPED_TRACE(c.why);
        GetTarskException()->Clear();
        EXPECT_EQ(object.GetInterface(c.name) != nullptr, c.answers);
        EXPECT_EQ(GetTarskException()->GetExceptionCode(), c.recorded);
    }
}

TEST(CDRScannerTest, AnswersItsInterfacesByName)
{
    CDRRefPtr<IDRScanner> scanner = CDRRefPtr<IDRScanner>::Adopt(CreateScanner(nullptr));
    ASSERT_TRUE(scanner);
    ExpectInterfaces(*scanner, kIDRScannerInterface);
    CDRRefPtr<IDRScannerMgr> manager = CDRRefPtr<IDRScannerMgr>::Adopt(GetScannerMgr());
    ASSERT_TRUE(manager);
    ExpectInterfaces(*manager, kIDRScannerMgrInterface);
}

TEST(CDRScannerTest, KeepsOneReferenceToTheLastScannedFileSystem)
{
    CDRRefPtr<IDRFileSystem> first = MakeRawDisk(std::vector<uint8_t>(64 * 1024));
    CDRRefPtr<IDRFileSystem> second = MakeRawDisk(std::vector<uint8_t>(64 * 1024));
    CDRRefPtr<IDRUnknown> device = CDRRefPtr<IDRUnknown>::Adopt(first->GetDevice());
    CDRRefPtr<IDRScanner> scanner = CDRRefPtr<IDRScanner>::Adopt(CreateScanner(device.Get()));
    // The count while only the test holds the file system, as a baseline for the scanner's own
    // reference.
    const int alone = CountOf(first.Get());
    // Tasks are made and dropped unstarted: only the scanner's reference stays.
    CDRRefPtr<IDRTaskCtrl>::Adopt(scanner->Scan(kScanTypeFull, first.Get()));
    CDRRefPtr<IDRTaskCtrl>::Adopt(scanner->Scan(kScanTypeFull, first.Get()));
    EXPECT_EQ(CountOf(first.Get()), alone + 1) << "the same file system twice";
    CDRRefPtr<IDRTaskCtrl>::Adopt(scanner->Scan(kScanTypeFull, second.Get()));
    EXPECT_EQ(CountOf(first.Get()), alone) << "another file system replaces it";
    // GetScanFileSystem returns the held file system with an added reference, which Adopt releases
    // when the test ends.
    CDRRefPtr<IDRUnknown> held = CDRRefPtr<IDRUnknown>::Adopt(scanner->GetScanFileSystem());
    EXPECT_EQ(held.Get(), static_cast<IDRUnknown*>(second.Get()));
}

TEST(CDRScannerTest, TheManagerIsOneObjectThatKeepsNoScanner)
{
    CDRRefPtr<IDRScannerMgr> manager = CDRRefPtr<IDRScannerMgr>::Adopt(GetScannerMgr());
    CDRRefPtr<IDRScannerMgr> again = CDRRefPtr<IDRScannerMgr>::Adopt(GetScannerMgr());
    // GetScannerMgr returns the same object on every call.
    EXPECT_EQ(manager.Get(), again.Get());
    CDRRefPtr<IDRScanner> scanner = CDRRefPtr<IDRScanner>::Adopt(CreateScanner(nullptr));
    const int count = CountOf(scanner.Get());
    // AddScanner leaves the count of scanners at 0 and takes no reference, so no index or id finds
    // a scanner.
    manager->AddScanner(scanner.Get());
    EXPECT_EQ(manager->GetScannerCount(), 0);
    EXPECT_EQ(manager->GetScannerFromIndex(0), nullptr);
    EXPECT_EQ(manager->GetScannerFromID(-1), nullptr);
    EXPECT_EQ(CountOf(scanner.Get()), count) << "the caller keeps its own reference";
}

TEST(CDRScannerTest, TheDeviceManagerHandsOutRealScanners)
{
    CDRRefPtr<IDRDeviceManager> manager = CDRRefPtr<IDRDeviceManager>::Adopt(CreateDeviceManager());
    ASSERT_TRUE(manager);
    // The device is opened from an image file name; its scanner must return that same device and a
    // data object that answers the data manager interface.
    CDRRefPtr<IDRDevice> device = CDRRefPtr<IDRDevice>::Adopt(CreateDevice("disk.img", kOpenImageFile));
    CDRRefPtr<IDRScanner> scanner = CDRRefPtr<IDRScanner>::Adopt(manager->GetScanner(device.Get()));
    ASSERT_TRUE(scanner);
    CDRRefPtr<IDRUnknown> scanned = CDRRefPtr<IDRUnknown>::Adopt(scanner->GetDeviceInterface());
    EXPECT_EQ(scanned.Get(), static_cast<IDRUnknown*>(device.Get()));
    CDRRefPtr<IDRUnknown> data = CDRRefPtr<IDRUnknown>::Adopt(scanner->GetDataInterface());
    EXPECT_NE(data->GetInterface(kIDRDataManagerInterface), nullptr);
}

}  // namespace
