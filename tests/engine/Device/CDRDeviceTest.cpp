/*
 * Tests CDRDevice: its starting state, index checks, interface lookup, partition lists, stored
 * device records, identity comparison, parser nodes keyed by position, type and group, file handle
 * binding with reconnection, and the lost-partition search. Devices come from the CreateDevice
 * factory through MakeDevice, which adopts the one reference the factory returns. The search tests
 * install a fake task through SearchFactoryScope. The fake copies g_plan when it is created, then
 * on its own thread adds stores to the device and calls the callback after each one. Readers
 * therefore read the list between LockScanPartition and UnlockScanPartition.
 */
#include "Device/CDRDevice.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Common/CDRPartition.h"
#include "Common/CDRTaskCtrl.h"
#include "DataRecoveryCommon/DRInformationIds.h"
#include "DiskImageTools.h"
#include "SlotOverride.h"
#include "TarskBased/TarskErrors.h"
#include "TarskBased/TarskTime.h"
#include "TarskBased/XEvent.h"
#include "vessgrid/vessgrid.h"

using namespace NORV;

namespace {

// Code and message of the last recorded error. Tests clear the record first wherever a stale code
// could let a check pass.
int RecordedCode() { return GetTarskException()->GetExceptionCode(); }

std::string RecordedMessage() { return GetTarskException()->GetExceptionMsg(); }

// Adopt takes over the reference returned by CreateDevice, so the count is 1 and not 2.
CDRRefPtr<CDRDevice> MakeDevice(const char* path = "/dev/disk0", eOpenMode mode = kOpenWholeDisk)
{
    return CDRRefPtr<CDRDevice>::Adopt(static_cast<CDRDevice*>(CreateDevice(path, mode)));
}

TEST(Device, NewDeviceIsEmpty)
{
    CDRRefPtr<CDRDevice> device = MakeDevice("/dev/disk3", kOpenWholeDisk);
    ASSERT_TRUE(device);
    EXPECT_EQ(device->GetCount(), 1);
    EXPECT_STREQ(device->GetDevicePathName(), "/dev/disk3");
    EXPECT_EQ(device->GetOpenMode(), kOpenWholeDisk);
    EXPECT_EQ(device->GetPartitionCount(), 0);
    EXPECT_EQ(device->GetScanPartitionCount(), 0);
    EXPECT_EQ(device->GetFileHandle(), nullptr);
    EXPECT_FALSE(device->IsDeviceOffLine());
    tagDevice_Information record;
    // With no device record stored, the call fails instead of filling the struct.
    EXPECT_FALSE(device->GetDeviceInfoStruct(&record)) << "no record stored yet";
}

TEST(Device, BadIndexesGiveNull)
{
    CDRRefPtr<CDRDevice> device = MakeDevice();
    // One listed partition, so index 1 equals the count and is the first bad index.
    device->AddPartitionInfo(new CDRInformation);
    struct Case {
        const char* why;
        int index;
        bool lostList;
    };
    // clang-format off
    const Case kCases[] = {
        {"negative", -1, false},
        {"the count", 1, false},
        {"far beyond", 1000, false},
        {"negative, lost list", -1, true},
        {"empty lost list", 0, true},
    };
    // clang-format on
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        GetTarskException()->Clear();
        // Both lists refuse out-of-range indexes with kErrBadIndex. The lost list is empty here,
        // so even index 0 is refused.
        IDRInformation* found =
            c.lostList ? device->GetScanPartitionByIndex(c.index) : device->GetPartitionByIndex(c.index);
        EXPECT_EQ(found, nullptr);
        EXPECT_EQ(RecordedCode(), TarskBased::kErrBadIndex);
        EXPECT_EQ(RecordedMessage(), "Bad index");
    }
}

TEST(Device, FactoryRefusesBadArguments)
{
    GetTarskException()->Clear();
    EXPECT_EQ(CreateDevice(nullptr, kOpenWholeDisk), nullptr);
    EXPECT_EQ(RecordedCode(), TarskBased::kErrBadPointer);
    EXPECT_EQ(RecordedMessage(), "Bad pointer");
    GetTarskException()->Clear();
    // A mode value the factory does not accept gives nullptr with kErrGeneral, unlike the
    // kErrBadPointer for a null path.
    EXPECT_EQ(CreateDevice("/dev/disk0", 3), nullptr);
    EXPECT_EQ(RecordedCode(), TarskBased::kErrGeneral);
}

TEST(Device, AnswersItsInterfacesByName)
{
    CDRRefPtr<CDRDevice> device = MakeDevice();
    IDRDevice* side = device.Get();
    IDRInformation* store = device.Get();
    struct Case {
        const char* name;
        void* expected;
    };
    // The reference name gives the IDRReference base, and the unknown and device names both give
    // the IDRDevice base. The information name gives the IDRInformation base. The task control
    // name and a lowercase name give nullptr.
    const Case kCases[] = {
        {"IDRReferenceInterface", static_cast<IDRReference*>(device.Get())},
        {"IDRUnknownInterface", side},
        {"IDRDeviceInterface", side},
        {"IDRInformationInterface", store},
        {"IDRTaskCtrlInterface", nullptr},
        {"idrdeviceinterface", nullptr},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(device->GetInterface(c.name), c.expected);
        // A lookup adds no reference, so the count stays 1 after each row.
        EXPECT_EQ(device->GetCount(), 1);
    }
    // GetDeviceInfo returns the device's own IDRInformation base, not a separate store.
    EXPECT_EQ(side->GetDeviceInfo(), store);
}

TEST(Device, ListedPartitionCarriesItsRecord)
{
    CDRRefPtr<CDRDevice> device = MakeDevice();
    GetTarskException()->Clear();
    // A null store is refused with kErrBadPointer and is not listed.
    EXPECT_FALSE(device->AddPartitionInfo(nullptr));
    EXPECT_EQ(RecordedCode(), TarskBased::kErrBadPointer);
    EXPECT_FALSE(device->AddScanPartitionInfo(nullptr));

    auto* partition = new CDRInformation;
    // The start offset, file system type and volume name set here are the fields checked in the
    // stored record below.
    partition->AddNode(kPartitionInfoStartOffset, 1048576LL);
    partition->AddNode(kPartitionInfoFileSystemType, 12LL);
    partition->AddNode(kPartitionInfoVolumeName, std::string("ALPHA"));
    ASSERT_TRUE(device->AddPartitionInfo(partition));
    ASSERT_EQ(device->GetPartitionCount(), 1);
    EXPECT_EQ(device->GetPartitionByIndex(0), partition);

    tagPartition_Information expected{}, stored{};
    // The record that CDRPartition builds from the same store is the expected value.
    // AddPartitionInfo must have saved exactly those bytes as the store's custom info.
    CDRPartition(partition).GetPartitionInformation(&expected);
    ASSERT_EQ(partition->GetCustomInfo(&stored, sizeof(stored)), 0);
    EXPECT_EQ(std::memcmp(&stored, &expected, sizeof(stored)), 0);
    EXPECT_EQ(stored.startOffset, 1048576u);
    EXPECT_EQ(stored.fileSystemType, 12);
    EXPECT_STREQ(stored.volumeName, "ALPHA");
}

TEST(Device, DeviceRecordIsReadFromTheCustomBlob)
{
    struct Case {
        const char* why;
        int blobBytes;  // 0: none stored
        bool expected;
    };
    // Blobs of up to 408 bytes are copied into the record, and a 409-byte blob is refused.
    const Case kCases[] = {
        {"no record", 0, false},
        {"the 408-byte record", 408, true},
        {"a shorter blob is copied", 100, true},
        {"a longer blob does not fit", 409, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        CDRRefPtr<CDRDevice> device = MakeDevice();
        // Every byte is 0x5A, so a copied int field reads 0x5A5A5A5A. The 100-byte row also passes
        // that check, so diskNumber lies within the first 100 bytes.
        std::vector<unsigned char> blob(static_cast<size_t>(c.blobBytes), 0x5A);
        if (c.blobBytes > 0) {
            ASSERT_TRUE(device->SetCustomInfo(blob.data(), c.blobBytes));
        }
        tagDevice_Information record{};
        EXPECT_EQ(device->GetDeviceInfoStruct(&record), c.expected);
        if (c.expected) {
            EXPECT_EQ(record.diskNumber, 0x5A5A5A5A);
        }
        EXPECT_FALSE(device->GetDeviceInfoStruct(nullptr));
    }
}

TEST(Device, SetDeviceIdWritesIdZero)
{
    CDRRefPtr<CDRDevice> device = MakeDevice();
    // The id reads back under kDeviceInfoMediaType as a 64-bit value. A value wider than 32 bits
    // shows that it is not cut.
    EXPECT_TRUE(device->SetDeviceId(0x123456789LL));
    long long value = 0;
    ASSERT_EQ(device->ReadInfoByType(kDeviceInfoMediaType, kBasicInfoInt64, &value, sizeof(value)), 0);
    EXPECT_EQ(value, 0x123456789LL);
}

// A partition store that is itself reference-counted: the device releases it.
class CCountedStore : public CDRInformation, public CDRReference {
public:
    // The flag outlives the object, so the test can see when the destructor runs.
    explicit CCountedStore(bool& destroyed) : m_destroyed(destroyed) {}
    ~CCountedStore() override { m_destroyed = true; }

private:
    bool& m_destroyed;
};

TEST(Device, ReleasesCountedStoresAndDeletesTheOthers)
{
    bool destroyed = false;
    auto* counted = new CCountedStore(destroyed);
    // The reference from construction goes to the device and this one stays with the test, giving
    // a count of 2 while the device holds the store.
    counted->AddRef();  // the test's own reference
    {
        CDRRefPtr<CDRDevice> device = MakeDevice();
        device->AddPartitionInfo(counted);
        device->AddScanPartitionInfo(new CDRInformation);  // freed by the device: ASan tells otherwise
    }
    // When the device ended it released its reference, taking the count from 2 to 1, and did not
    // delete the store.
    EXPECT_FALSE(destroyed);
    EXPECT_EQ(counted->GetCount(), 1);
    counted->Release();
    EXPECT_TRUE(destroyed);
}

TEST(Device, IsSameDeviceComparesMediumUuidAndIdentifierText)
{
    const unsigned char uuidA[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    const unsigned char uuidB[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 17};
    struct Side {
        const unsigned char* uuid;  // null: no blob 17
        const char* identifier;     // null: no text 10
    };
    struct Case {
        const char* why;
        Side a, b;
        bool expected;
    };
    const Case kCases[] = {
        {"nothing stored on either side", {nullptr, nullptr}, {nullptr, nullptr}, true},
        {"equal uuid and text", {uuidA, "disk-guid"}, {uuidA, "disk-guid"}, true},
        {"stores differ only in text 10", {uuidA, "disk-guid"}, {uuidA, "other-guid"}, false},
        {"stores differ only in blob 17", {uuidA, "disk-guid"}, {uuidB, "disk-guid"}, false},
        {"absent text counts as empty", {uuidA, nullptr}, {uuidA, ""}, true},
        {"absent blob counts as zeros", {nullptr, "x"}, {uuidA, "x"}, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        // Two fresh devices per row, and each gets only the nodes its side names.
        CDRRefPtr<CDRDevice> a = MakeDevice(), b = MakeDevice();
        for (auto [device, side] : {std::make_pair(a.Get(), c.a), std::make_pair(b.Get(), c.b)}) {
            if (side.uuid) device->AddNode(kPartitionInfoMediaGuid, side.uuid, 16);
            if (side.identifier) device->AddNode(kDeviceInfoIdentifier, std::string(side.identifier));
        }
        // Checked both ways, because an absent value must count as empty text or zeros on either
        // side.
        EXPECT_EQ(a->IsSameDevice(b.Get()), c.expected);
        EXPECT_EQ(b->IsSameDevice(a.Get()), c.expected);
        // Each row also checks that a device matches itself and does not match nullptr.
        EXPECT_TRUE(a->IsSameDevice(a.Get()));
        EXPECT_FALSE(a->IsSameDevice(nullptr));
    }
}

TEST(Device, ParserNodesAreKeyedByPositionTypeAndGroup)
{
    CDRRefPtr<CDRDevice> device = MakeDevice();
    CDRRefPtr<IDRDevice> a = CDRRefPtr<IDRDevice>::Adopt(CreateDevice("a", kOpenImageFile));
    CDRRefPtr<IDRDevice> b = CDRRefPtr<IDRDevice>::Adopt(CreateDevice("b", kOpenImageFile));
    CDRRefPtr<IDRDevice> c = CDRRefPtr<IDRDevice>::Adopt(CreateDevice("c", kOpenImageFile));
    // The test holds one reference to each object, so any count above 1 comes from the device.
    IDRReference* countA = dynamic_cast<IDRReference*>(a.Get());

    device->SetCustomParserNode(1048576, 5, 1, a.Get());
    device->SetCustomParserNode(1048576, 5, 1, a.Get());
    EXPECT_EQ(countA->GetCount(), 2) << "the same key and object add one reference only";
    // Type 200 comes back as -56, which is 200 - 256, so the type is kept in a signed byte. The
    // group -3 and the position -4096 come back whole.
    device->SetCustomParserNode(-4096, 200, -3, b.Get());
    device->SetCustomParserNode(1LL << 48, 5, 1, c.Get());  // the position keeps its low 48 bits
    // An entry with a null object is not stored: only three keys are listed below.
    device->SetCustomParserNode(7, 5, 1, nullptr);

    struct Key {
        long long position;
        int type, group;
    };
    // Keys are listed in the order they were first set, and the 1 << 48 position reads back as 0.
    const Key kOrder[] = {{1048576, 5, 1}, {-4096, -56, -3}, {0, 5, 1}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        Key key{};
        ASSERT_TRUE(device->GetCustomParserNodeIndex(i, key.position, key.type, key.group));
        EXPECT_EQ(key.position, kOrder[i].position);
        EXPECT_EQ(key.type, kOrder[i].type);
        EXPECT_EQ(key.group, kOrder[i].group);
    }
    Key none{};
    EXPECT_FALSE(device->GetCustomParserNodeIndex(3, none.position, none.type, none.group));
    EXPECT_FALSE(device->GetCustomParserNodeIndex(-1, none.position, none.type, none.group));

    // GetCustomParserNode adds a reference for the caller, which Adopt takes over and Reset gives
    // back.
    CDRRefPtr<IDRUnknown> found = CDRRefPtr<IDRUnknown>::Adopt(device->GetCustomParserNode(1048576, 5, 1));
    EXPECT_EQ(found.Get(), a.Get());
    EXPECT_EQ(countA->GetCount(), 3) << "the caller gets a reference of its own";
    found.Reset();
    // Position 0 finds c, which was set under 1 << 48.
    EXPECT_EQ(CDRRefPtr<IDRUnknown>::Adopt(device->GetCustomParserNode(0, 5, 1)).Get(), c.Get());
    // The group is part of the key, so group 2 finds nothing.
    EXPECT_EQ(device->GetCustomParserNode(1048576, 5, 2), nullptr);

    // Another object under a key: the old one is let go, the key keeps its place.
    device->SetCustomParserNode(1048576, 5, 1, c.Get());
    // The count of a falls back to the test's own 1. The two identical sets held one device
    // reference, and the replacement released it.
    EXPECT_EQ(countA->GetCount(), 1);
    Key first{};
    ASSERT_TRUE(device->GetCustomParserNodeIndex(0, first.position, first.type, first.group));
    EXPECT_EQ(first.position, 1048576);

    IDRReference* countC = dynamic_cast<IDRReference*>(c.Get());
    // c is held by the test and under two device keys, positions 0 and 1048576.
    EXPECT_EQ(countC->GetCount(), 3);
    device.Reset();
    EXPECT_EQ(countC->GetCount(), 1) << "the device lets its nodes go when it ends";
}

// File handles bound to files, as the open task binds them.
class DeviceFileHandle : public ::testing::Test {
protected:
    // Writes 4096 bytes of one fill character, so the first byte read tells which file is behind a
    // handle.
    std::string MakeFile(const std::string& name, char fill)
    {
        const std::string path = m_dir.File(name);
        EXPECT_TRUE(WriteFileBytes(path, 0, std::vector<uint8_t>(4096, static_cast<uint8_t>(fill))));
        return path;
    }
    // Creates a file handle for the path and binds it to a new read-only descriptor. The size
    // matches MakeFile's 4096 bytes, and bytesPerSector is the value the reconnection tests
    // compare.
    static CDRRefPtr<IDRFileHandle> Bound(const std::string& path, unsigned bytesPerSector)
    {
        CDRRefPtr<IDRFileHandle> handle = CDRRefPtr<IDRFileHandle>::Adopt(CreateFileHandle(path.c_str()));
        CDRRefPtr<IDRRealFileHandle> holder =
            CDRRefPtr<IDRRealFileHandle>::Adopt(CreateRealFileHandle(::open(path.c_str(), O_RDONLY | O_CLOEXEC)));
        NORV_DEVICE_INFORMATION geometry;
        geometry.bytesPerSector = bytesPerSector;
        geometry.size = 4096;
        handle->SetHandle(holder.Get(), &geometry, sizeof(geometry));
        handle->SetSize(4096);
        return handle;
    }
    static char FirstByteThrough(IDRFileHandle* handle)
    {
        char byte[512] = {};
        // Reads one 512-byte block from offset 0 and gives '?' when nothing is read.
        return handle->Read(0, byte, sizeof(byte)) > 0 ? byte[0] : '?';
    }
    static int CountOf(IDRUnknown* object) { return dynamic_cast<IDRReference*>(object)->GetCount(); }
    static long long DescriptorOf(IDRFileHandle* handle)
    {
        // GetHandle adds a reference, which Adopt takes over. A handle with no holder gives -1.
        CDRRefPtr<IDRRealFileHandle> holder = CDRRefPtr<IDRRealFileHandle>::Adopt(handle->GetHandle());
        return holder ? holder->GetHandle() : -1;
    }

    CTestFolder m_dir;
};

TEST_F(DeviceFileHandle, FirstHandleIsHeldAndHandedOut)
{
    CDRRefPtr<CDRDevice> device = MakeDevice();
    CDRRefPtr<IDRFileHandle> handle = Bound(MakeFile("a", 'A'), 512);
    device->SetFileHandle(handle.Get());
    // The device holds a reference of its own, so the count is 2.
    EXPECT_EQ(CountOf(handle.Get()), 2);
    device->SetFileHandle(handle.Get());
    EXPECT_EQ(CountOf(handle.Get()), 2) << "the handle already held changes nothing";
    // An object with no file handle interface and nullptr are both ignored, so the first handle is
    // still the one returned below.
    device->SetFileHandle(device.Get());  // no file handle
    device->SetFileHandle(nullptr);

    CDRRefPtr<IDRFileHandle> got = CDRRefPtr<IDRFileHandle>::Adopt(device->GetFileHandle());
    EXPECT_EQ(got.Get(), handle.Get());
    // GetFileHandle adds a reference for the caller, so the count is 3 until Reset.
    EXPECT_EQ(CountOf(handle.Get()), 3);
    got.Reset();
    device.Reset();
    EXPECT_EQ(CountOf(handle.Get()), 1) << "the device lets its handle go when it ends";
}

TEST_F(DeviceFileHandle, HandleWithoutDescriptorChangesNothing)
{
    CDRRefPtr<CDRDevice> device = MakeDevice();
    CDRRefPtr<IDRFileHandle> held = Bound(MakeFile("a", 'A'), 512);
    device->SetFileHandle(held.Get());
    // The device is marked offline, as it would be after a lost connection, before the new handle
    // arrives.
    device->DeviceOffLine(true);
    CDRRefPtr<IDRFileHandle> unbound = CDRRefPtr<IDRFileHandle>::Adopt(CreateFileHandle("/nowhere"));
    // A handle with no descriptor does not replace the held one and does not clear the offline
    // flag. It is also not kept, as its count of 1 shows.
    device->SetFileHandle(unbound.Get());
    EXPECT_EQ(FirstByteThrough(held.Get()), 'A');
    EXPECT_TRUE(device->IsDeviceOffLine());
    EXPECT_EQ(CountOf(unbound.Get()), 1);
}

TEST_F(DeviceFileHandle, ReconnectionMovesTheNewDescriptorIntoTheHeldHandle)
{
    CDRRefPtr<CDRDevice> device = MakeDevice();
    const std::string disk = MakeFile("disk", 'B');
    device->SetFileHandle(Bound(disk, 512).Get());
    CDRRefPtr<IDRFileHandle> earlier = CDRRefPtr<IDRFileHandle>::Adopt(device->GetFileHandle());
    ASSERT_EQ(FirstByteThrough(earlier.Get()), 'B');
    device->DeviceOffLine(true);

    // The same file, opened again with another sector size, so both the new descriptor and the new
    // geometry can be seen in the held handle.
    CDRRefPtr<IDRFileHandle> reconnected = Bound(disk, 4096);
    const long long newDescriptor = DescriptorOf(reconnected.Get());
    device->SetFileHandle(reconnected.Get());
    EXPECT_EQ(DescriptorOf(earlier.Get()), newDescriptor) << "a handle taken earlier reads the new descriptor";
    NORV_DEVICE_INFORMATION geometry;
    ASSERT_EQ(earlier->GetFileHandleInfo(&geometry, sizeof(geometry)), 0);
    EXPECT_EQ(geometry.bytesPerSector, 4096u) << "the new geometry came along";
    EXPECT_FALSE(device->IsDeviceOffLine());
    EXPECT_EQ(CountOf(reconnected.Get()), 1) << "the new handle itself is not kept";
    // The device still hands out the handle it held before, now reading through the new
    // descriptor.
    EXPECT_EQ(CDRRefPtr<IDRFileHandle>::Adopt(device->GetFileHandle()).Get(), earlier.Get());
}

// After a reconnect the disk's name may belong to another disk: its
// descriptor is not taken.
TEST_F(DeviceFileHandle, ReconnectionToAnotherDiskIsRefused)
{
    CDRRefPtr<CDRDevice> device = MakeDevice();
    device->SetFileHandle(Bound(MakeFile("before", 'B'), 512).Get());
    CDRRefPtr<IDRFileHandle> earlier = CDRRefPtr<IDRFileHandle>::Adopt(device->GetFileHandle());
    const long long descriptor = DescriptorOf(earlier.Get());
    device->DeviceOffLine(true);

    // Another file with other content and another sector size. The held handle keeps its
    // descriptor and geometry, and the device stays offline.
    device->SetFileHandle(Bound(MakeFile("other", 'N'), 4096).Get());
    EXPECT_EQ(DescriptorOf(earlier.Get()), descriptor);
    EXPECT_EQ(FirstByteThrough(earlier.Get()), 'B');
    NORV_DEVICE_INFORMATION geometry;
    ASSERT_EQ(earlier->GetFileHandleInfo(&geometry, sizeof(geometry)), 0);
    EXPECT_EQ(geometry.bytesPerSector, 512u);
    EXPECT_TRUE(device->IsDeviceOffLine());
}

// A lost-partition search that records `found` stores once `go` is set.
struct tagSearchPlan {
    // The number of stores to add. Each is named "found " plus its index.
    int found = 0;
    // When set, the search waits for this event before adding anything, so a test can look at the
    // list first.
    CXEvent* go = nullptr;
    std::vector<int> reported;  // counts the callback was told
};
// StartFakeSearch copies this when a search starts, so each test sets it before calling
// ScanPartition.
tagSearchPlan g_plan;

class CFakeSearch : public CDRTaskCtrl {
public:
    // Holds a shared device reference so the device outlives the task, and starts the task as soon
    // as it is built.
    CFakeSearch(CDRDevice* device, ScanPartitionCallback callback, void* userData, tagSearchPlan plan)
        : m_device(CDRRefPtr<CDRDevice>::Share(device)), m_callback(callback), m_userData(userData), m_plan(plan)
    {
        ResumeTask();
    }

protected:
    void BeforeDestroy() override
    {
        // Tells the device to drop its pointer to this task before the base class tears the task
        // down.
        m_device->ForgetSearchTask(this);
        CDRTaskCtrl::BeforeDestroy();
    }

    int Execute() override
    {
        if (m_plan.go) m_plan.go->Wait(kTarskInfinite);
        for (int i = 0; i < m_plan.found; ++i) {
            auto* store = new CDRInformation;
            store->AddNode(kPartitionInfoVolumeName, "found " + std::to_string(i));
            // Each store is added before the callback gets the new count, so a count of i + 1
            // means the store at index i is already listed.
            m_device->AddScanPartitionInfo(store);
            if (m_callback) m_callback(m_device.Get(), m_userData, i + 1);
        }
        // Sets the finished state before returning, so GetState reports kTaskFinished, as the
        // second search test checks.
        SetState(kTaskFinished);
        return 0;
    }

private:
    CDRRefPtr<CDRDevice> m_device;
    ScanPartitionCallback m_callback;
    void* m_userData;
    tagSearchPlan m_plan;
};

IDRTaskCtrl* StartFakeSearch(CDRDevice* device, ScanPartitionCallback callback, void* userData)
{
    // The plan is copied, so changing g_plan later does not affect a search that is already
    // running.
    return new CFakeSearch(device, callback, userData, g_plan);
}

bool RecordFound(IDRUnknown*, void* userData, int foundCount)
{
    // Records each count the search reports, in the order reported.
    static_cast<tagSearchPlan*>(userData)->reported.push_back(foundCount);
    return true;
}

struct SearchFactoryScope : CSlotOverride<ScanPartitionTaskFactory> {
    // The slot's getter and setter are passed along with the factory. The default installs the
    // fake search, and nullptr installs none.
    explicit SearchFactoryScope(ScanPartitionTaskFactory factory = &StartFakeSearch)
        : CSlotOverride(&GetScanPartitionTaskFactory, &SetScanPartitionTaskFactory, factory)
    {
    }
};

std::string NameOf(IDRInformation* store)
{
    int length = 0;
    // Uses the returned length instead of a terminator. A null store or an absent name gives empty
    // text.
    const char* text = store ? store->ReadInfoByType(kPartitionInfoVolumeName, length) : nullptr;
    return text ? std::string(text, static_cast<size_t>(length)) : std::string();
}

TEST(DeviceLostPartitions, WithoutASearchInstalledNothingStarts)
{
    const SearchFactoryScope none(nullptr);
    CDRRefPtr<CDRDevice> device = MakeDevice();
    // Listed before the call, so the test can see the call empty the list even though it then
    // fails.
    device->AddScanPartitionInfo(new CDRInformation);
    GetTarskException()->Clear();
    // With no factory, no task is returned and kErrGeneral is recorded.
    EXPECT_EQ(device->ScanPartition(nullptr, nullptr), nullptr);
    EXPECT_EQ(RecordedCode(), TarskBased::kErrGeneral);
    EXPECT_EQ(device->GetScanPartitionCount(), 0) << "the list is emptied first";
}

TEST(DeviceLostPartitions, SecondSearchEmptiesTheListAndEarlierPointersStayValid)
{
    SearchFactoryScope factory;
    CDRRefPtr<CDRDevice> device = MakeDevice();
    tagSearchPlan told;
    // Two stores and no event, so the search runs straight through.
    g_plan = {2, nullptr, {}};
    CDRRefPtr<IDRTaskCtrl> first = CDRRefPtr<IDRTaskCtrl>::Adopt(device->ScanPartition(&RecordFound, &told));
    ASSERT_TRUE(first);
    ASSERT_TRUE(first->Wait(kTarskInfinite));
    EXPECT_EQ(told.reported, (std::vector<int>{1, 2}));
    // The search adds stores from another thread, so the list is read inside the lock.
    device->LockScanPartition();
    ASSERT_EQ(device->GetScanPartitionCount(), 2);
    IDRInformation* kept = device->GetScanPartitionByIndex(1);
    device->UnlockScanPartition();
    EXPECT_EQ(NameOf(kept), "found 1");

    CXEvent go(false, false);
    // Three stores, held back by go, so the emptied list can be seen before anything is added.
    g_plan = {3, &go, {}};
    CDRRefPtr<IDRTaskCtrl> second = CDRRefPtr<IDRTaskCtrl>::Adopt(device->ScanPartition(nullptr, nullptr));
    ASSERT_TRUE(second);
    EXPECT_EQ(device->GetScanPartitionCount(), 0) << "emptied before the new search adds anything";
    EXPECT_EQ(first->GetState(), kTaskFinished) << "the caller's earlier task stays usable";
    EXPECT_EQ(NameOf(kept), "found 1") << "a store handed out earlier lives as long as the device";

    // Lets the second search add its three stores.
    go.Set();
    ASSERT_TRUE(second->Wait(kTarskInfinite));
    EXPECT_EQ(device->GetScanPartitionCount(), 3);
    EXPECT_EQ(NameOf(device->GetScanPartitionByIndex(2)), "found 2");
}

TEST(DeviceLostPartitions, ReaderOnAnotherThreadBracketsItsReading)
{
    SearchFactoryScope factory;
    CDRRefPtr<CDRDevice> device = MakeDevice();
    g_plan = {50, nullptr, {}};
    CDRRefPtr<IDRTaskCtrl> search = CDRRefPtr<IDRTaskCtrl>::Adopt(device->ScanPartition(nullptr, nullptr));
    ASSERT_TRUE(search);
    int seen = 0;
    std::thread reader([&] {
        // Loops until all 50 stores are seen. Each pass reads the count and the names inside one
        // lock, so every index below the count must already hold its named store.
        while (seen < 50) {
            device->LockScanPartition();
            int count = device->GetScanPartitionCount();
            for (int i = 0; i < count; ++i) {
                EXPECT_EQ(NameOf(device->GetScanPartitionByIndex(i)), "found " + std::to_string(i));
            }
            device->UnlockScanPartition();
            seen = count;
            // Pauses between passes so the search thread can take the lock.
            TarskBased_Sleep(1);
        }
    });
    reader.join();
    // Waits for the task itself to end before the device and the task are released.
    EXPECT_TRUE(search->Wait(kTarskInfinite));
}

}  // namespace
