// Report records: which keys each record type takes, how text and bytes
// writes read their data, and the fields a write leaves behind.
#include <gtest/gtest.h>

#include <string>

#include "../config/ConfigFixture.h"
#include "xloData.h"
#include "xloDevice.h"
#include "xloInstall.h"
#include "xloLog.h"
#include "xloOperate.h"
#include "xloSensor.h"

namespace {

using namespace xlo;

// The field a key writes, as text: numbers in decimal, attachments joined
// by "|".
std::string FieldOf(const xloData& record, int key)
{
    // The first matching dynamic_cast picks the record's kind. Inside install and operate, any key
    // not tested earlier falls through to the last getter, so a rejected key such as 10 on an
    // install record reads the still-empty version.
    if (auto install = dynamic_cast<const xloInstall*>(&record)) {
        if (key == XLO_INSTALL_KIND) return std::to_string(install->GetKind());
        if (key == XLO_INSTALL_PAGE_URL) return install->GetPageUrl();
        return install->GetVersion();
    }
    if (auto operate = dynamic_cast<const xloOperate*>(&record)) {
        if (key == XLO_OPERATE_PAGE_CODE) return operate->GetPageCode();
        if (key == XLO_OPERATE_EVENT_CODE) return operate->GetEventCode();
        return operate->GetMessage();
    }
    if (auto device = dynamic_cast<const xloDevice*>(&record)) {
        // Keys 30 to 39 map to text slots 0 to 9, so key 35 reads GetText(5). Any other key gives
        // "-", which sets a rejected key apart from an empty slot.
        return key >= 30 && key <= 39 ? device->GetText(static_cast<size_t>(key - 30)) : std::string("-");
    }
    if (auto log = dynamic_cast<const xloLog*>(&record)) {
        switch (key) {
        case XLO_LOG_LEVEL: return std::to_string(log->GetLevel());
        case XLO_LOG_CATEGORY_CODE: return log->GetCategoryCode();
        case XLO_LOG_CODE: return log->GetLogCode();
        case XLO_LOG_DATA: return log->GetLogData();
        case XLO_LOG_EXTEND_DATA: return log->GetExtendData();
        case XLO_LOG_HOST: return log->GetHost();
        case XLO_LOG_PORT: return log->GetPort();
        // The remaining key reads the attachment list, so two attachments come out as
        // "/a.log|/b.log".
        default: {
            std::string joined;
            for (const std::string& path : log->GetAttachments()) joined += (joined.empty() ? "" : "|") + path;
            return joined;
        }
        }
    }
    // Analytics records, which take no keyed writes, read as empty.
    return std::string();
}

enum eWrite { Int, Data };

struct KeyCase {
    const char* why;
    int type;
    eWrite write;
    int key;
    int value;          // Int writes
    std::string bytes;  // Data writes
    int length;         // Data writes
    // 0 when the write is accepted and -1 when it is refused; an accepted write can still leave
    // the field unchanged, as the ignored kinds and level show.
    int result;
    std::string field;  // FieldOf(record, key) afterwards
};

// Built with an explicit length of 5, because a literal alone would stop at the NUL and leave only
// "ab".
const std::string kNulInside("ab\0de", 5);

// Rows that accept a value out of range return 0 but keep the field's start value, such as -1 for
// the install kind and 0 for the level. For the port, 0x10000 + 8443 is 73979, whose low 16 bits
// are 8443. In "empty log data", c_str() begins with a NUL, so reading up to the NUL finds nothing
// and the write is refused.
const KeyCase kKeyCases[] = {
    // Install report.
    {"install kind", XLO_CLT_INSTALL, Int, 1, 1, "", 0, 0, "1"},
    {"function-update kind", XLO_CLT_INSTALL, Int, 1, 3, "", 0, 0, "3"},
    {"kind 4 is ignored", XLO_CLT_INSTALL, Int, 1, 4, "", 0, 0, "-1"},
    {"kind 0 is ignored", XLO_CLT_INSTALL, Int, 1, 0, "", 0, 0, "-1"},
    {"install has no int key 2", XLO_CLT_INSTALL, Int, 2, 1, "", 0, -1, ""},
    {"version by key 2", XLO_CLT_INSTALL, Data, 2, 0, "1.0", 0, 0, "1.0"},
    {"version by key 3", XLO_CLT_INSTALL, Data, 3, 0, "2.0", 0, 0, "2.0"},
    {"version bytes by length", XLO_CLT_INSTALL, Data, 2, 0, "1.0.7", 3, 0, "1.0"},
    {"page URL", XLO_CLT_INSTALL, Data, 4, 0, "https://page.example/", 0, 0, "https://page.example/"},
    {"empty version", XLO_CLT_INSTALL, Data, 2, 0, "", 0, -1, ""},
    {"install has no key 10", XLO_CLT_INSTALL, Data, 10, 0, "x", 0, -1, ""},
    // User operation.
    {"page code", XLO_CLT_OPERATE, Data, 10, 0, "home", 0, 0, "home"},
    {"event code", XLO_CLT_OPERATE, Data, 11, 0, "click", 0, 0, "click"},
    {"text ignores the length", XLO_CLT_OPERATE, Data, 11, 0, "click", 2, 0, "click"},
    {"operation message bytes", XLO_CLT_OPERATE, Data, 12, 0, kNulInside, 5, 0, kNulInside},
    {"empty page code", XLO_CLT_OPERATE, Data, 10, 0, "", 0, -1, ""},
    {"operation has no key 30", XLO_CLT_OPERATE, Data, 30, 0, "x", 0, -1, ""},
    {"operation keeps no number", XLO_CLT_OPERATE, Int, 10, 5, "", 0, 0, ""},
    // Device information.
    {"udid", XLO_CLT_DEVICE, Data, 30, 0, "u", 0, 0, "u"},
    {"serial", XLO_CLT_DEVICE, Data, 31, 0, "s", 0, 0, "s"},
    {"name", XLO_CLT_DEVICE, Data, 32, 0, "n", 0, 0, "n"},
    {"brand", XLO_CLT_DEVICE, Data, 33, 0, "b", 0, 0, "b"},
    {"account", XLO_CLT_DEVICE, Data, 34, 0, "a", 0, 0, "a"},
    {"os name", XLO_CLT_DEVICE, Data, 35, 0, "o", 0, 0, "o"},
    {"os version", XLO_CLT_DEVICE, Data, 36, 0, "v", 0, 0, "v"},
    {"capacity", XLO_CLT_DEVICE, Data, 37, 0, "c", 0, 0, "c"},
    {"phone", XLO_CLT_DEVICE, Data, 38, 0, "p", 0, 0, "p"},
    {"super user", XLO_CLT_DEVICE, Data, 39, 0, "y", 0, 0, "y"},
    {"device has no key 40", XLO_CLT_DEVICE, Data, 40, 0, "x", 0, -1, "-"},
    {"device has no key 29", XLO_CLT_DEVICE, Data, 29, 0, "x", 0, -1, "-"},
    {"device keeps no number", XLO_CLT_DEVICE, Int, 50, 3, "", 0, 0, "-"},
    // Function log.
    {"level", XLO_CLT_LOG, Int, 50, 2, "", 0, 0, "2"},
    {"level 7 is ignored", XLO_CLT_LOG, Int, 50, 7, "", 0, 0, "0"},
    {"port from the low 16 bits", XLO_CLT_LOG, Int, 201, 0x10000 + 8443, "", 0, 0, "8443"},
    {"log has no int key 51", XLO_CLT_LOG, Int, 51, 1, "", 0, -1, ""},
    {"category code", XLO_CLT_LOG, Data, 51, 0, "cat", 0, 0, "cat"},
    {"log code", XLO_CLT_LOG, Data, 52, 0, "code", 0, 0, "code"},
    {"log data keeps a NUL inside", XLO_CLT_LOG, Data, 53, 0, kNulInside, 5, 0, kNulInside},
    {"log data without length stops at the NUL", XLO_CLT_LOG, Data, 53, 0, kNulInside, 0, 0, "ab"},
    {"negative length reads up to the NUL", XLO_CLT_LOG, Data, 54, 0, kNulInside, -3, 0, "ab"},
    {"extend data", XLO_CLT_LOG, Data, 54, 0, "ext", 0, 0, "ext"},
    {"attachment", XLO_CLT_LOG, Data, 55, 0, "/var/log/a.log", 0, 0, "/var/log/a.log"},
    {"own host", XLO_CLT_LOG, Data, 200, 0, "logs.example", 0, 0, "logs.example"},
    {"log has no key 4", XLO_CLT_LOG, Data, 4, 0, "x", 0, -1, ""},
    {"empty log data", XLO_CLT_LOG, Data, 53, 0, std::string("\0x", 2), 0, -1, ""},
    // Analytics event: the keyed writes do not apply.
    {"analytics takes no int", XLO_CLT_SENSOR, Int, 1, 1, "", 0, -1, ""},
    {"analytics takes no data", XLO_CLT_SENSOR, Data, 12, 0, "x", 0, -1, ""},
};

class ReportRecordTest : public ::testing::Test, protected CTestConfig {
protected:
    // The record is made with no client and the fixture's config; unknown types give null.
    std::unique_ptr<xloData> Make(int type) { return xloData::Create(nullptr, type, config); }
};

TEST_F(ReportRecordTest, FieldKeysOfEveryRecordType)
{
    for (const KeyCase& c : kKeyCases) {
        SCOPED_TRACE(c.why);
        std::unique_ptr<xloData> record = Make(c.type);
        ASSERT_TRUE(record);
        // c_str() passes the whole buffer, including any NUL inside. The cases show that a
        // positive length counts bytes for byte fields while zero or negative reads up to the
        // first NUL.
        const int result =
            c.write == Int ? record->WriteInt(c.key, c.value) : record->WriteData(c.key, c.bytes.c_str(), c.length);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(FieldOf(*record, c.key), c.field);
    }
}

TEST_F(ReportRecordTest, OnlyTheFiveTypesMakeRecords)
{
    // Type 5 is refused even though it lies between accepted types.
    for (int type : {0, 5, 7, 255}) {
        SCOPED_TRACE(type);
        EXPECT_FALSE(Make(type));
    }
    for (int type : {1, 2, 3, 4, 6}) {
        SCOPED_TRACE(type);
        std::unique_ptr<xloData> record = Make(type);
        ASSERT_TRUE(record);
        // The record reports the number it was made with, so type 6 answers 6.
        EXPECT_EQ(record->GetType(), type);
    }
}

TEST_F(ReportRecordTest, FreshRecordHasClientTimeInMillisecondsAndEmptyFields)
{
    // Taken before the record is made, so the record's seconds can be no earlier.
    const std::time_t before = std::time(nullptr);
    std::unique_ptr<xloData> record = Make(XLO_CLT_OPERATE);
    const std::string time = record->GetClientTime();
    ASSERT_GE(time.size(), 4u);
    // The time is whole seconds with "000" appended, so the part without those three digits is
    // compared with the seconds from std::time.
    EXPECT_EQ(time.substr(time.size() - 3), "000");
    EXPECT_GE(std::stoll(time.substr(0, time.size() - 3)), static_cast<long long>(before));
    for (const std::string* field :
         {&record->GetSignature(), &record->GetData(), &record->GetFile(), &record->GetPath(), &record->GetLiveId(),
          &record->GetHost(), &record->GetPort(), &record->GetProtocol()}) {
        EXPECT_EQ(*field, "");
    }
}

TEST_F(ReportRecordTest, LaterWritesReplaceAndAttachmentsAdd)
{
    std::unique_ptr<xloData> install = Make(XLO_CLT_INSTALL);
    install->WriteData(XLO_INSTALL_VERSION, "1.0", 0);
    install->WriteData(XLO_INSTALL_VERSION2, "2.0", 0);
    // Both version keys write the same field, and the later one wins.
    EXPECT_EQ(FieldOf(*install, XLO_INSTALL_VERSION), "2.0") << "key 3 replaces what key 2 wrote";

    std::unique_ptr<xloData> log = Make(XLO_CLT_LOG);
    // The repeated path still returns 0 even though it is not added again.
    for (const char* path : {"/a.log", "/b.log", "/a.log"}) EXPECT_EQ(log->WriteData(XLO_LOG_ATTACHMENT, path, 0), 0);
    EXPECT_EQ(FieldOf(*log, XLO_LOG_ATTACHMENT), "/a.log|/b.log") << "the same path is kept once, in order";
}

TEST(xloLogTest, LevelTexts)
{
    // Levels 0 and 7 fall outside the named ones and give "", as does -1 below; this matches level
    // 7 being ignored by the log record.
    const char* const expected[] = {"", "fatal", "error", "warning", "info", "debug", "profile", ""};
    for (int level = 0; level <= 7; ++level) {
        SCOPED_TRACE(level);
        EXPECT_EQ(xloLog::LevelText(level), expected[level]);
    }
    EXPECT_EQ(xloLog::LevelText(-1), "");
}

// Gives a fixed text as the machine identifier, so the record's answer can be compared exactly.
const char* FixedMid() { return "machine"; }

TEST_F(ReportRecordTest, AnalyticsRecordAnswersTheDistinctIdBeforeTheMachine)
{
    // The source is static and affects every record. Every check below is an EXPECT, so the reset
    // at the end always runs and later tests never see this source.
    xloConfig::SetMachineIdSource(&FixedMid);
    config.SetSuperProperty("channel", "web");
    std::unique_ptr<xloData> sensor = Make(XLO_CLT_SENSOR);
    std::unique_ptr<xloData> report = Make(XLO_CLT_OPERATE);
    EXPECT_EQ(sensor->GetMid(), "machine");
    config.SetDistinctId("user-7");
    // Once a distinct id is set, the analytics record answers it instead of the machine
    // identifier, while the report record keeps the machine identifier.
    EXPECT_EQ(sensor->GetMid(), "user-7");
    EXPECT_EQ(report->GetMid(), "machine");
    config.SetSuperProperty("channel", "shop");
    // The static_cast relies on the analytics type producing an xloSensor. The property set after
    // creation does not reach the record.
    EXPECT_EQ(static_cast<xloSensor&>(*sensor).GetProperties()["channel"], "web")
        << "a record keeps the super properties of its creation";
    xloConfig::SetMachineIdSource(nullptr);
}

}  // namespace
