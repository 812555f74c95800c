/*
 * Tests the interface lookup and parameter stubs shared through IDRUnknown, using CSample. CSample
 * derives from an interface, from the reference counter and from a second unrelated interface. A
 * lookup returns a pointer to the base it was asked for, on the same object, and leaves the count
 * unchanged. Misses and bad names leave a code and a message in the record read through
 * GetTarskException. The fixture clears that record before each test and releases the sample
 * afterwards.
 */
#include "DataRecoveryCommon/IDRUnknown.h"

#include <gtest/gtest.h>

#include <string>

#include "Common/CDRReference.h"
#include "TarskBased/TarskErrors.h"
#include "vessgrid/vessgrid.h"

namespace NORV {
namespace {

// One pure method, so a pointer from a lookup can be called to show that it reaches the right
// base.
class IDRSample : public IDRUnknown {
public:
    virtual int Answer() = 0;
};

// It does not derive from IDRUnknown, so its base lies at another address inside CSample. A lookup
// must return that converted pointer.
class IDRSecond {
public:
    virtual ~IDRSecond() = default;
    virtual int Other() = 0;
};

// Answers two names of its own besides the shared ones, and one name that
// it knows but has nothing for.
class CSample : public IDRSample, public CDRReference, public IDRSecond {
public:
    void* GetInterface(const char* name) override
    {
        // FindInterface gets the name, the object, the pointer to return for the main name, and a
        // list of extra names with their pointers. A listed name paired with nullptr counts as
        // known, but there is nothing to give for it.
        return FindInterface(name, this, static_cast<IDRSample*>(this),
                             {{kIDRDeviceInterface, static_cast<IDRSample*>(this)},
                              {kIDRInformationInterface, static_cast<IDRSecond*>(this)},
                              {kIDRFileSystemInterface, nullptr}});
    }
    int Answer() override { return 42; }
    int Other() override { return 7; }
};

struct Record {
    int code;
    std::string message;
};

// Reads the code and the message left by the last failing call.
Record LastRecord()
{
    ITarskException* record = GetTarskException();
    return {record->GetExceptionCode(), record->GetExceptionMsg()};
}

class IDRUnknownTest : public ::testing::Test {
protected:
    // Each test starts at code 0, so any recorded code comes from that test.
    void SetUp() override { GetTarskException()->Clear(); }
    void TearDown() override { sample->Release(); }

    // The new object starts with a count of 1, which the Release in TearDown gives back.
    CSample* sample = new CSample;
};

TEST_F(IDRUnknownTest, KnownNamesGiveTheirBaseOfTheSameObject)
{
    IDRUnknown* unknown = sample;
    void* reference = unknown->GetInterface("IDRReferenceInterface");
    ASSERT_NE(reference, nullptr);
    // Both sides are cast to IDRReference, so the comparison is between adjusted base addresses
    // and not the start of CSample.
    EXPECT_EQ(static_cast<IDRReference*>(reference), static_cast<IDRReference*>(sample));

    void* main = unknown->GetInterface("IDRUnknownInterface");
    // The main name and the device name were given the same IDRSample pointer.
    EXPECT_EQ(main, unknown->GetInterface("IDRDeviceInterface"));
    EXPECT_EQ(static_cast<IDRSample*>(main)->Answer(), 42);

    void* second = unknown->GetInterface("IDRInformationInterface");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(static_cast<IDRSecond*>(second)->Other(), 7);

    EXPECT_EQ(sample->GetCount(), 1) << "a lookup must not change the count";
    EXPECT_EQ(LastRecord().code, 0);
}

TEST_F(IDRUnknownTest, KnownNameWithoutAPointerGivesNullWithoutAnError)
{
    EXPECT_EQ(sample->GetInterface("IDRFileSystemInterface"), nullptr);
    EXPECT_EQ(LastRecord().code, 0);
}

TEST_F(IDRUnknownTest, UnknownNamesRecordTheName)
{
    struct Case {
        const char* why;
        const char* name;
    };
    const Case kCases[] = {
        {"not answered by this class", "IDRScannerInterface"},
        {"names compare case-sensitively", "idrunknowninterface"},
        {"a prefix is not the name", "IDRUnknown"},
        {"empty name", ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        GetTarskException()->Clear();
        EXPECT_EQ(sample->GetInterface(c.name), nullptr);
        Record record = LastRecord();
        EXPECT_EQ(record.code, TarskBased::kErrGeneral);
        // The message quotes the name as given, so the empty name shows as two quote marks.
        EXPECT_EQ(record.message, std::string("get interface name=\"") + c.name + "\" not found");
    }
    EXPECT_EQ(sample->GetCount(), 1);
}

TEST_F(IDRUnknownTest, LongUnknownNameIsCutToTheMessageBuffer)
{
    std::string name(3000, 'X');
    EXPECT_EQ(sample->GetInterface(name.c_str()), nullptr);
    Record record = LastRecord();
    EXPECT_EQ(record.code, TarskBased::kErrGeneral);
    // The message is cut to 1023 characters, which fill a 1024-byte buffer together with the
    // terminator. Its start is kept.
    EXPECT_EQ(record.message.size(), 1023u);
    EXPECT_EQ(record.message.rfind("get interface name=\"XXX", 0), 0u);
}

TEST_F(IDRUnknownTest, NullNameIsABadPointer)
{
    EXPECT_EQ(sample->GetInterface(nullptr), nullptr);
    Record record = LastRecord();
    EXPECT_EQ(record.code, TarskBased::kErrBadPointer);
    EXPECT_EQ(record.message, "Bad pointer");
}

TEST_F(IDRUnknownTest, ParametersAreNeverFound)
{
    int value = 5;
    // WriteParameter returns 0 for this name, and ReadParameter below returns nullptr. Each
    // records kErrGeneral with the parameter name quoted.
    EXPECT_EQ(sample->WriteParameter("Speed", &value, sizeof(value)), 0);
    EXPECT_EQ(LastRecord().code, TarskBased::kErrGeneral);
    EXPECT_EQ(LastRecord().message, "write parameter name=\"Speed\" not found");

    int size = 77;
    EXPECT_EQ(sample->ReadParameter("Speed", &size), nullptr);
    EXPECT_EQ(LastRecord().code, TarskBased::kErrGeneral);
    EXPECT_EQ(LastRecord().message, "read parameter name=\"Speed\" not found");

    EXPECT_EQ(sample->WriteParameter(nullptr, &value, sizeof(value)), 0);
    EXPECT_EQ(LastRecord().code, TarskBased::kErrBadPointer);
    // Cleared so that the second kErrBadPointer cannot be the one left by WriteParameter.
    GetTarskException()->Clear();
    EXPECT_EQ(sample->ReadParameter(nullptr, &size), nullptr);
    EXPECT_EQ(LastRecord().code, TarskBased::kErrBadPointer);
    EXPECT_EQ(LastRecord().message, "Bad pointer");
}

}  // namespace
}  // namespace NORV
