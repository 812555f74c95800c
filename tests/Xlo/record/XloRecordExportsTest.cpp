// The exported client and record functions, through the shared library.
#include <gtest/gtest.h>

#include "xlo.h"

namespace {

class XloRecordExportsTest : public ::testing::Test {
protected:
    // SetUp asserts that xloCreate returned 0, so no test body runs without a client, and TearDown
    // frees that client even after a failed test.
    void SetUp() override { ASSERT_EQ(xloCreate(&m_client), 0); }
    void TearDown() override { xloFree(m_client); }
    // Starts null. If creation fails, the ASSERT leaves it null and TearDown hands null to
    // xloFree, which CreateAndFree expects to accept.
    __xloHandle* m_client = nullptr;
};

// A plain TEST, because it drives both creation forms itself: xloCreate reports through an out
// pointer and a return code, and xloCreate2 returns the handle or null.
TEST(XloClientExportsTest, CreateAndFree)
{
    EXPECT_EQ(xloCreate(nullptr), -1);
    __xloHandle* client = xloCreate2();
    ASSERT_NE(client, nullptr);
    xloFree(client);
    // Freeing null must return without effect.
    xloFree(nullptr);
}

TEST_F(XloRecordExportsTest, CreateRefusesTypesThatAreNone)
{
    // A non-null sentinel that is only compared and never dereferenced, so any write to the out
    // pointer on failure shows.
    __xloCLTHandle* const untouched = reinterpret_cast<__xloCLTHandle*>(0x1000);
    for (int type : {0, 5, 7}) {
        SCOPED_TRACE(type);
        __xloCLTHandle* record = untouched;
        // Each of 0, 5 and 7 must give -1, leave record as it was, and make the handle-returning
        // form give null.
        EXPECT_EQ(xloCLTCreate(m_client, static_cast<__xloCltType>(type), &record), -1);
        EXPECT_EQ(record, untouched) << "nothing is stored in out";
        EXPECT_EQ(xloCLTCreate2(m_client, static_cast<__xloCltType>(type)), nullptr);
    }
    __xloCLTHandle* record = nullptr;
    // A null client and a null out pointer are each refused, in both creation forms.
    EXPECT_EQ(xloCLTCreate(nullptr, XLO_CLT_LOG, &record), -1);
    EXPECT_EQ(xloCLTCreate(m_client, XLO_CLT_LOG, nullptr), -1);
    EXPECT_EQ(xloCLTCreate2(nullptr, XLO_CLT_LOG), nullptr);
}

TEST_F(XloRecordExportsTest, WritesThroughTheHandle)
{
    __xloCLTHandle* log = nullptr;
    ASSERT_EQ(xloCLTCreate(m_client, XLO_CLT_LOG, &log), 0);
    // The same log handle takes XLO_LOG_LEVEL but refuses XLO_INSTALL_KIND, so the properties a
    // record accepts depend on its type.
    EXPECT_EQ(xloCLTWriteInt(log, XLO_LOG_LEVEL, 2), 0);
    EXPECT_EQ(xloCLTWriteInt(log, XLO_INSTALL_KIND, 1), -1);
    EXPECT_EQ(xloCLTWriteData(log, XLO_LOG_DATA, "abc", 3), 0);
    // Data writes need a non-null pointer and a non-zero length; the zero-length case is refused
    // for log and operate records alike.
    EXPECT_EQ(xloCLTWriteData(log, XLO_LOG_DATA, nullptr, 3), -1);
    EXPECT_EQ(xloCLTWriteData(log, XLO_DEVICE_UDID, "u", 0), -1);
    xloCLTFree(log);

    __xloCLTHandle* operate = xloCLTCreate2(m_client, XLO_CLT_OPERATE);
    ASSERT_NE(operate, nullptr);
    EXPECT_EQ(xloCLTWriteData(operate, XLO_DEVICE_UDID, "u", 0), -1);
    EXPECT_EQ(xloCLTWriteInt(operate, XLO_LOG_LEVEL, 2), 0);
    xloCLTFree(operate);

    // A null record is refused by both write forms, and freeing null must return quietly.
    EXPECT_EQ(xloCLTWriteInt(nullptr, XLO_LOG_LEVEL, 2), -1);
    EXPECT_EQ(xloCLTWriteData(nullptr, XLO_LOG_DATA, "abc", 3), -1);
    xloCLTFree(nullptr);
}

}  // namespace

namespace {

// A sensor record accepts the analytics writes. A log record passed to the same function gets -1,
// so these functions check the record's type as well as their arguments.
TEST_F(XloRecordExportsTest, AnalyticsWritesTakeOnlyNamedPropertiesOfAnalyticsRecords)
{
    __xloCLTHandle* sensor = xloCLTCreate2(m_client, XLO_CLT_SENSOR);
    __xloCLTHandle* log = xloCLTCreate2(m_client, XLO_CLT_LOG);
    ASSERT_NE(sensor, nullptr);
    ASSERT_NE(log, nullptr);
    // The lengths add up to 5, the size of "abcde", so the list is "abc", "" and "de": three
    // items, one of them empty.
    const int lengths[] = {3, 0, 2};
    struct Row {
        const char* why;
        int result;
        int expected;
    };
    // Every call runs while the array is built, in order, before any check. The table only pairs
    // each result with a label, so SCOPED_TRACE names the row that fails.
    const Row rows[] = {
        {"event", xloCLTSensorWriteEvent(sensor, "scan", 1), 0},
        {"event without name", xloCLTSensorWriteEvent(sensor, "", 1), -1},
        {"string", xloCLTSensorWriteStringProperties(sensor, "a", "b c"), 0},
        {"string without value", xloCLTSensorWriteStringProperties(sensor, "a", nullptr), -1},
        {"int", xloCLTSensorWriteIntProperties(sensor, "n", 3), 0},
        {"bool without name", xloCLTSensorWriteBoolProperties(sensor, nullptr, true), -1},
        {"float", xloCLTSensorWriteFloatProperties(sensor, "f", 0.5f), 0},
        {"list", xloCLTSensorWriteListProperties(sensor, "l", "abcde", lengths, 3), 0},
        {"list without lengths", xloCLTSensorWriteListProperties(sensor, "l", "abcde", nullptr, 3), -1},
        {"empty list", xloCLTSensorWriteListProperties(sensor, "l", nullptr, nullptr, 0), 0},
        {"a record of another type", xloCLTSensorWriteIntProperties(log, "n", 3), -1},
        {"no record", xloCLTSensorWriteIntProperties(nullptr, "n", 3), -1},
        {"commit without a record", xloCLTCommit(nullptr), -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        EXPECT_EQ(row.result, row.expected);
    }
    xloCLTFree(sensor);
    xloCLTFree(log);
}

}  // namespace
