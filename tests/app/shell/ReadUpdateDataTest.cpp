/*
 * Tests ReadUpdateData, which parses a JSON reply into the latest UpdateInformation and appends
 * history records to a vector of pointers. Status 0, 1 and 2 set the update flags, and the other
 * members are read only when hasUpdate is set after that step. History descriptions become escaped
 * HTML paragraphs. Text that is not a JSON object returns false and leaves the records untouched.
 * A member of the wrong type throws and keeps what was already copied.
 */
#include "ReadUpdateData.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The destructor deletes every history pointer, so each record appended during a case is freed
// when the case's records go out of scope.
struct tagRecords {
    UpdateInformation latest;
    std::vector<UpdateInformation*> history;
    ~tagRecords()
    {
        for (UpdateInformation* record : history) delete record;
    }
};

TEST(ReadUpdateData, StatusSetsTheFlagsAndOnlyAnUpdateIsRead)
{
    struct Case {
        const char* why;
        bool hadUpdate;  // the flags before the reply
        std::string reply;
        bool force;
        bool has;
        const char* version;  // "" when the reply is not read past the status
    };
    // Rows trace the rule: status 7 with hadUpdate true keeps both flags and reads version 2.0.
    // Status -1 with hadUpdate false keeps both false and reads nothing more. Status 0 clears both
    // flags and ignores even the history array.
    const Case kCases[] = {
        {"0: no update, nothing else read", true, R"({"status":0,"version":"2.0","history":[{}]})", false, false, ""},
        {"1: an update", false, R"({"status":1,"version":"2.0"})", false, true, "2.0"},
        {"2: a mandatory update", false, R"({"status":2,"version":"2.0"})", true, true, "2.0"},
        {"7 leaves the flags", true, R"({"status":7,"version":"2.0"})", true, true, "2.0"},
        {"-1 leaves the flags", false, R"({"status":-1,"version":"2.0"})", false, false, ""},
        {"no status leaves the flags", true, R"({"version":"2.0"})", true, true, "2.0"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        tagRecords records;
        records.latest.forceUpdate = c.hadUpdate;
        records.latest.hasUpdate = c.hadUpdate;
        EXPECT_TRUE(ReadUpdateData(c.reply, records.latest, records.history));
        EXPECT_EQ(records.latest.forceUpdate, c.force);
        EXPECT_EQ(records.latest.hasUpdate, c.has);
        EXPECT_EQ(records.latest.version, c.version);
        // History is checked only in rows where no update was found, because those rows must not
        // have read past the status.
        if (!c.has) {
            EXPECT_TRUE(records.history.empty());
        }
    }
}

TEST(ReadUpdateData, LatestRecordTakesEveryPresentMember)
{
    tagRecords records;
    // The url is preset to show that a member absent from the reply keeps its earlier value
    // instead of being cleared.
    records.latest.url = "https://old.test/";
    const std::string reply = R"({"status":2,"version":"2.1.0","description":"line one\r\nline <b>two</b>",)"
                              R"("online_time":"2026-12-01","md5":"0123abcd","size":"1048576"})";
    ASSERT_TRUE(ReadUpdateData(reply, records.latest, records.history));
    EXPECT_EQ(records.latest.version, "2.1.0");
    EXPECT_EQ(records.latest.description, "line one\r\nline <b>two</b>") << "the latest description is kept as sent";
    EXPECT_EQ(records.latest.onlineTime, "2026-12-01");
    EXPECT_EQ(records.latest.md5, "0123abcd");
    EXPECT_EQ(records.latest.size, 1048576);
    EXPECT_EQ(records.latest.url, "https://old.test/") << "an absent member leaves its field";
    EXPECT_TRUE(records.history.empty());
}

TEST(ReadUpdateData, SizeIsTheLeadingDecimalNumberOfItsText)
{
    struct Case {
        const char* size;
        int64_t expected;
    };
    // The leading number of the text is taken: ' 42MB' gives 42 after the blank, '-5' keeps its
    // sign, 'abc' and '' give 0, and 5368709120 needs the 64-bit field.
    const Case kCases[] = {
        {"abc", 0}, {"", 0}, {"42", 42}, {" 42MB", 42}, {"-5", -5}, {"5368709120", 5368709120LL},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.size);
        tagRecords records;
        // The preset 7 shows that a size with no number still overwrites the field with 0.
        records.latest.size = 7;
        ASSERT_TRUE(
            ReadUpdateData(std::string(R"({"status":1,"size":")") + c.size + "\"}", records.latest, records.history));
        EXPECT_EQ(records.latest.size, c.expected);
    }
}

TEST(ReadUpdateData, HistoryDescriptionsBecomeParagraphsOfEscapedText)
{
    struct Case {
        const char* why;
        std::string description;  // as JSON text
        std::string expected;
    };
    // clang-format off
    const Case kCases[] = {
        {"CR LF and an empty line", R"(first\r\n\r\nsecond)", "<p>first</p><p>second</p>"},
        {"lone CR and LF", R"(a\rb\nc\n)", "<p>a</p><p>b</p><p>c</p>"},
        {"only line breaks", R"(\r\n\n)", ""},
        {"markup is shown as text", R"(<b>new</b> & \"fast\")",
         "<p>&lt;b&gt;new&lt;/b&gt; &amp; &quot;fast&quot;</p>"},
    };
    // clang-format on
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        tagRecords records;
        const std::string reply = R"({"status":1,"history":[{"description":")" + c.description + "\"}]}";
        ASSERT_TRUE(ReadUpdateData(reply, records.latest, records.history));
        ASSERT_EQ(records.history.size(), 1u);
        EXPECT_EQ(records.history[0]->description, c.expected);
    }
}

TEST(ReadUpdateData, HistoryRecordsAreAppendedByEveryCheck)
{
    tagRecords records;
    const std::string reply =
        R"({"status":1,"history":[)"
        R"({"version":"1.0.1.6","online_time":"t6","md5":"m6","size":"66","url":"u6","status":2},)"
        R"({"version":"1.0.1.5"}]})";
    ASSERT_TRUE(ReadUpdateData(reply, records.latest, records.history));
    ASSERT_TRUE(ReadUpdateData(reply, records.latest, records.history));
    // Each call appends its two elements without clearing the vector, so parsing the same reply
    // twice gives 4 records, with index 3 repeating index 1.
    ASSERT_EQ(records.history.size(), 4u);
    const UpdateInformation& first = *records.history[0];
    EXPECT_EQ(first.version, "1.0.1.6");
    EXPECT_EQ(first.onlineTime, "t6");
    EXPECT_EQ(first.md5, "m6");
    EXPECT_EQ(first.size, 66);
    EXPECT_EQ(first.url, "u6");
    EXPECT_FALSE(first.hasUpdate || first.forceUpdate) << "a history element's status is not read";
    EXPECT_EQ(records.history[1]->version, "1.0.1.5");
    // A history element with no size member gets 0.
    EXPECT_EQ(records.history[1]->size, 0);
    EXPECT_EQ(records.history[3]->version, "1.0.1.5");
}

TEST(ReadUpdateData, TextThatIsNoJsonObjectLeavesTheRecords)
{
    // Empty text, plain text, an array, a string and an unterminated object all fail, so false is
    // returned before any field, even hasUpdate, is written.
    for (const char* reply : {"", "not json", "[1,2]", "\"text\"", R"({"status":2)"}) {
        SCOPED_TRACE(reply);
        tagRecords records;
        records.latest.version = "kept";
        EXPECT_FALSE(ReadUpdateData(reply, records.latest, records.history));
        EXPECT_EQ(records.latest.version, "kept");
        EXPECT_FALSE(records.latest.hasUpdate);
    }
}

TEST(ReadUpdateData, MemberOfTheWrongTypeFailsAndKeepsWhatWasCopied)
{
    struct Case {
        const char* why;
        std::string reply;
        const char* version;  // copied before the fault
        size_t historyRecords;
    };
    // A text status throws before version is copied, while a list description or a text history
    // throws after it. In the last row the element 5 still adds a second record before reading it
    // throws, which gives the count of 2.
    const Case kCases[] = {
        {"status as text", R"({"status":"1","version":"2.0"})", "", 0},
        {"description as a list", R"({"status":1,"version":"2.0","description":[1]})", "2.0", 0},
        {"history as text", R"({"status":1,"version":"2.0","history":"none"})", "2.0", 0},
        {"history element a number", R"({"status":1,"version":"2.0","history":[{"version":"1"},5]})", "2.0", 2},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        tagRecords records;
        EXPECT_ANY_THROW(ReadUpdateData(c.reply, records.latest, records.history));
        EXPECT_EQ(records.latest.version, c.version);
        EXPECT_EQ(records.history.size(), c.historyRecords);
    }
}

TEST(UpdateInformation, ClearDataEmptiesEveryField)
{
    UpdateInformation record;
    record.size = 9;
    record.forceUpdate = record.hasUpdate = true;
    record.md5 = record.version = record.url = record.description = record.onlineTime = "x";
    record.ClearData();
    EXPECT_EQ(record.size, 0);
    EXPECT_FALSE(record.forceUpdate || record.hasUpdate);
    // Joining the five strings checks that each of them was emptied in a single comparison.
    EXPECT_EQ(record.md5 + record.version + record.url + record.description + record.onlineTime, "");
}

}  // namespace
