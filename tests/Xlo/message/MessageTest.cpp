// Message layouts, byte for byte, the reader over them, and the bounded
// queue with its quit message.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "../config/ConfigFixture.h"
#include "CMessageBuilder.h"
#include "CMessageQueue.h"
#include "CTaggedMessage.h"
#include "CTaggedMessageView.h"
#include "PutBytes.h"
#include "TestFolder.h"
#include "xloData.h"

namespace {

using namespace xlo;

// A constant machine identifier, so the report's 0x7A field is known text.
const char* FixedMid() { return "MID"; }

// Copies a span into a string, so field bytes can be compared with literal text; the span need not
// end in a null.
std::string Text(ondisk::ByteSpan bytes) { return std::string(reinterpret_cast<const char*>(bytes.data), bytes.size); }

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// The fixture supplies the `config` member through CTestConfig and installs the constant
// identifier source for each test; TearDown sets it back to null so later tests do not see it.
class MessageTest : public ::testing::Test, protected CTestConfig {
protected:
    void SetUp() override { xloConfig::SetMachineIdSource(&FixedMid); }
    void TearDown() override { xloConfig::SetMachineIdSource(nullptr); }
};

// Each analytics field is one tag byte, a 4-byte little-endian length and the value, and the
// message ends with the byte 0x8F; the size check implies kAnalyticsFixedBytes covers six 5-byte
// field heads, the 28-byte constant agent text and the end byte, 59 bytes, with 1+1+2+1 for "h",
// "1", "/p" and "d".
TEST_F(MessageTest, AnalyticsLayoutByteForByte)
{
    config.SetAnalyticsHost("h", 1);
    std::unique_ptr<xloData> record = xloData::Create(nullptr, XLO_CLT_SENSOR, config);
    record->SetPath("/p");
    record->SetData("d");
    std::vector<uint8_t> message;
    ASSERT_EQ(CMessageBuilder::BuildAnalytics(*record, config, message), eMessageBuild::Ok);

    std::string expected;
    auto field = [&](char tag, const std::string& bytes) {
        expected += tag;
        // Writes the length little-endian with its three high bytes zero, which is correct only
        // because every value here is shorter than 256 bytes.
        expected += std::string{static_cast<char>(bytes.size()), 0, 0, 0};
        expected += bytes;
    };
    field('p', "h");
    field('q', "1");
    field('r', "/p");
    field('y', "SensorsAnalytics CPP SDK 0.1");
    field('{', "d");
    field('}', "");
    expected += '\x8F';
    EXPECT_EQ(message, Bytes(expected));
    EXPECT_EQ(message.size(), CMessageBuilder::kAnalyticsFixedBytes + 1 + 1 + 2 + 1);
}

// A report carries seventeen fields with tags 0x70 to 0x80 in ascending order, taken from the
// configuration, the record and fixed text; the client time and the trip id are read back from
// their sources because they are not constants.
TEST_F(MessageTest, ReportLayoutInTagOrderWithItsSources)
{
    config.SetRequestHost("reports.example", 443);
    config.SetApplyKey("app", "key");
    config.SetAppInfo("mac_app", "Tolvarec", "1.0");
    std::unique_ptr<xloData> record = xloData::Create(nullptr, XLO_CLT_LOG, config);
    record->SetPath("/v1/log/function-log");
    record->SetSignature("sig");
    record->SetData("sealed");
    record->SetFile("/tmp/a.zip");
    std::vector<uint8_t> message;
    ASSERT_EQ(CMessageBuilder::BuildReport(*record, config, message), eMessageBuild::Ok);

    // From gives nothing when the bytes fail Check, as the hostile cases below confirm.
    std::optional<CTaggedMessageView> view = CTaggedMessageView::From(ondisk::ByteSpan(message));
    ASSERT_TRUE(view);
    struct Row {
        uint8_t tag;
        std::string value;
    };
    // clang-format off
    const Row rows[] = {
        {0x70, "reports.example"}, {0x71, "443"}, {0x72, "/v1/log/function-log"}, {0x73, record->GetClientTime()},
        {0x74, "sig"}, {0x75, "2.0.0.1"}, {0x76, "False"}, {0x77, "app"}, {0x78, "1.0"},
        {0x79, "Drunel/2.0.0.1 (Mac OS X 6.1.0) Tolvarec/1.0"}, {0x7A, "MID"}, {0x7B, "sealed"},
        {0x7C, "/tmp/a.zip"}, {0x7D, ""}, {0x7E, config.GetTripId()}, {0x7F, "mac_app"}, {0x80, "https"},
    };
    // clang-format on
    const std::vector<TaggedField>& fields = view->GetFields();
    // The counts must match before rows[i] is indexed by the field's position.
    ASSERT_EQ(fields.size(), std::size(rows));
    size_t fieldBytes = 0;
    for (size_t i = 0; i < fields.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(fields[i].tag, rows[i].tag);
        EXPECT_EQ(Text(fields[i].bytes), rows[i].value);
        fieldBytes += fields[i].bytes.size;
    }
    // The message length is kReportFixedBytes plus the value bytes, so the fixed part accounts for
    // everything except the field values.
    EXPECT_EQ(message.size(), CMessageBuilder::kReportFixedBytes + fieldBytes);
}

// A record's own host key and port key each override only their own part of the configured server;
// fields 0 and 1 hold the host and the port.
TEST_F(MessageTest, RecordHostAndPortReplaceTheConfiguredOnesEachOnItsOwn)
{
    config.SetRequestHost("reports.example", 443);
    struct Row {
        const char* why;
        const char* host;  // key 200, or none
        int port;          // key 201, or -1
        const char* wantHost;
        const char* wantPort;
    };
    const Row rows[] = {
        {"configured server", nullptr, -1, "reports.example", "443"},
        {"own host keeps the configured port", "logs.example", -1, "logs.example", "443"},
        {"own port keeps the configured host", nullptr, 8443, "reports.example", "8443"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        std::unique_ptr<xloData> record = xloData::Create(nullptr, XLO_CLT_LOG, config);
        if (row.host != nullptr) record->WriteData(XLO_LOG_HOST, row.host, 0);
        if (row.port >= 0) record->WriteInt(XLO_LOG_PORT, row.port);
        std::vector<uint8_t> message;
        ASSERT_EQ(CMessageBuilder::BuildReport(*record, config, message), eMessageBuild::Ok);
        std::optional<CTaggedMessageView> view = CTaggedMessageView::From(ondisk::ByteSpan(message));
        ASSERT_TRUE(view);
        const std::vector<TaggedField>& fields = view->GetFields();
        EXPECT_EQ(Text(fields[0].bytes), row.wantHost);
        EXPECT_EQ(Text(fields[1].bytes), row.wantPort);
    }
}

// With no server configured on the config, both builders return HostNotConfigured and leave the
// output vector empty.
TEST_F(MessageTest, NoServerConfiguredIsReportedNotSentNowhere)
{
    std::unique_ptr<xloData> report = xloData::Create(nullptr, XLO_CLT_OPERATE, config);
    std::unique_ptr<xloData> event = xloData::Create(nullptr, XLO_CLT_SENSOR, config);
    std::vector<uint8_t> message;
    EXPECT_EQ(CMessageBuilder::BuildReport(*report, config, message), eMessageBuild::HostNotConfigured);
    EXPECT_EQ(CMessageBuilder::BuildAnalytics(*event, config, message), eMessageBuild::HostNotConfigured);
    EXPECT_TRUE(message.empty());
}

TEST_F(MessageTest, LongFieldsGrowTheMessage)
{
    // Larger than the fixed working area the layout was first sized for.
    config.SetRequestHost("reports.example", 443);
    std::unique_ptr<xloData> record = xloData::Create(nullptr, XLO_CLT_LOG, config);
    const std::string big(600 * 1024, 'x');
    record->SetData(big);
    std::vector<uint8_t> message;
    ASSERT_EQ(CMessageBuilder::BuildReport(*record, config, message), eMessageBuild::Ok);
    std::optional<CTaggedMessageView> view = CTaggedMessageView::From(ondisk::ByteSpan(message));
    ASSERT_TRUE(view);
    // Field 11 is the 0x7B data field; its 600 KiB length survives the 4-byte length, which shows
    // lengths above 16 bits.
    EXPECT_EQ(view->GetFields()[11].bytes.size, big.size());
}

TEST(TaggedMessageViewTest, HostileMessagesAreRefusedByTheRightCheck)
{
    CTaggedMessage writer;
    writer.AddField('p', "host");
    writer.AddField('q', "");
    const std::vector<uint8_t> good = writer.Finish();  // 5+4, 5+0, end: 15 bytes
    ASSERT_EQ(good.size(), 15u);
    EXPECT_EQ(CTaggedMessageView::Check(ondisk::ByteSpan(good)), eTaggedCheck::Ok);

    struct Row {
        const char* why;
        size_t keepBytes;     // bytes kept from the start of the good message
        size_t lengthOffset;  // where to put a length, or 0
        uint32_t length;
        std::vector<uint8_t> append;
        eTaggedCheck expected;
    };
    // Each row keeps a prefix of the good message and can overwrite the first field's length at
    // offset 1, just after the 'p' tag; for example, 11 at offset 1 asks for bytes 5 to 15 of a
    // 15-byte message, one past the end, and 0xFFFFFFFF must also end as CutField.
    const Row rows[] = {
        {"nothing at all", 0, 0, 0, {}, eTaggedCheck::Empty},
        {"tag without its length", 3, 0, 0, {}, eTaggedCheck::CutHeader},
        {"field shorter than its length", 7, 0, 0, {}, eTaggedCheck::CutField},
        {"length of 4 GiB", 15, 1, 0xFFFFFFFF, {}, eTaggedCheck::CutField},
        {"length one past the end", 15, 1, 11, {}, eTaggedCheck::CutField},
        {"no end tag", 14, 0, 0, {}, eTaggedCheck::NoEndTag},
        {"bytes after the end tag", 15, 0, 0, {0x00}, eTaggedCheck::BytesAfterEnd},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        std::vector<uint8_t> bytes(good.begin(), good.begin() + static_cast<long>(row.keepBytes));
        if (row.lengthOffset != 0) PutLe32(bytes, row.lengthOffset, row.length);
        bytes.insert(bytes.end(), row.append.begin(), row.append.end());
        EXPECT_EQ(CTaggedMessageView::Check(ondisk::ByteSpan(bytes)), row.expected);
        // Every message that Check refuses also makes From return nothing.
        EXPECT_FALSE(CTaggedMessageView::From(ondisk::ByteSpan(bytes)));
    }

    // One field more than kMaxFields, each an empty 'p' field, followed by a proper end tag, so
    // the only fault is the field count.
    std::vector<uint8_t> many;
    for (size_t i = 0; i <= CTaggedMessageView::kMaxFields; ++i) many.insert(many.end(), {'p', 0, 0, 0, 0});
    many.push_back(kMessageEndTag);
    EXPECT_EQ(CTaggedMessageView::Check(ondisk::ByteSpan(many)), eTaggedCheck::TooManyFields);
}

// A queue entry is a 4-byte little-endian length followed by the message; the quit entry is length
// 1 with the single byte 0xFF.
TEST(MessageQueueTest, EntryAndQuitMessageLayout)
{
    const std::vector<uint8_t> quit = CMessageQueue::MakeQuitEntry();
    EXPECT_EQ(quit, (std::vector<uint8_t>{1, 0, 0, 0, 0xFF}));
    ondisk::ByteSpan quitMessage = CMessageQueue::EntryMessage(quit);
    ASSERT_EQ(quitMessage.size, 1u);
    EXPECT_EQ(quitMessage.data[0], 0xFF);

    const std::vector<uint8_t> entry = CMessageQueue::MakeEntry(std::vector<uint8_t>(300, 0x41));
    EXPECT_EQ(entry.size(), 304u);
    // 300 is 0x012C, so the length bytes are 2C 01 00 00.
    EXPECT_EQ(std::vector<uint8_t>(entry.begin(), entry.begin() + 4), (std::vector<uint8_t>{0x2C, 0x01, 0, 0}));
    EXPECT_EQ(CMessageQueue::EntryMessage(entry).size, 300u);
    // EntryMessage gives an empty span, not an error, for an entry shorter than its length field
    // or one whose length disagrees with its remaining bytes.
    EXPECT_EQ(CMessageQueue::EntryMessage({1, 0, 0}).size, 0u) << "shorter than its length field";
    EXPECT_EQ(CMessageQueue::EntryMessage({2, 0, 0, 0, 0xFF}).size, 0u) << "length and bytes disagree";
}

// Each message holds its own index, so after kMaxEntries + 1 pushes the first pop shows which
// entry was dropped; the count stays at kMaxEntries and Pop gives nothing once the queue is empty.
TEST(MessageQueueTest, CapKeepsTheNewestHundred)
{
    CMessageQueue queue;
    for (uint32_t i = 0; i <= CMessageQueue::kMaxEntries; ++i) {
        std::vector<uint8_t> message(4);
        PutLe32(message, 0, i);
        ASSERT_EQ(queue.Push(CMessageQueue::MakeEntry(message)), eQueuePush::Queued);
    }
    EXPECT_EQ(queue.Size(), CMessageQueue::kMaxEntries);
    std::optional<std::vector<uint8_t>> first = queue.Pop();
    ASSERT_TRUE(first);
    EXPECT_EQ(ondisk::ReadLe32(CMessageQueue::EntryMessage(*first), 0), 1u) << "the 101st push dropped entry 0";
    queue.Clear();
    EXPECT_TRUE(queue.IsEmpty());
    EXPECT_FALSE(queue.Pop());
}

// Only the sender removes a report's log archive once it has sent it; an
// entry that never reaches the sender must not leave its archive behind.
TEST(MessageQueueTest, AnEntryThatNeverReachesTheSenderRemovesItsArchive)
{
    CTestFolder folder;
    // The file field of a report entry names the archive that the queue removes when it discards
    // the entry.
    auto reportEntry = [](const std::string& archive) {
        CTaggedMessage message;
        message.AddField(TagHost, "example.test");
        message.AddField(TagFile, archive);
        return CMessageQueue::MakeEntry(message.Finish());
    };
    auto exists = [](const std::string& path) { return access(path.c_str(), F_OK) == 0; };
    const std::string dropped = folder.Write("dropped.zip", "zip");
    const std::string cleared = folder.Write("cleared.zip", "zip");
    const std::string delivered = folder.Write("delivered.zip", "zip");

    CMessageQueue queue;
    // Pushed first, this entry is the oldest when kMaxEntries more arrive, so it is the one
    // dropped.
    ASSERT_EQ(queue.Push(reportEntry(dropped)), eQueuePush::Queued);
    for (uint32_t i = 0; i < CMessageQueue::kMaxEntries; ++i) {
        ASSERT_EQ(queue.Push(CMessageQueue::MakeEntry(std::vector<uint8_t>(4))), eQueuePush::Queued);
    }
    EXPECT_FALSE(exists(dropped)) << "the oldest entry was dropped for a newer one";

    queue.Clear();
    ASSERT_EQ(queue.Push(reportEntry(delivered)), eQueuePush::Queued);
    // Popping hands the entry and its archive to the caller, so the Clear below removes only the
    // archive of the entry still queued.
    ASSERT_TRUE(queue.Pop());
    ASSERT_EQ(queue.Push(reportEntry(cleared)), eQueuePush::Queued);
    queue.Clear();
    EXPECT_FALSE(exists(cleared)) << "the queue was cleared at release";
    EXPECT_TRUE(exists(delivered)) << "a taken entry's archive is the sender's";
}

TEST(MessageQueueTest, DeliveryLimitAndEmptyEntries)
{
    struct Row {
        const char* why;
        std::vector<uint8_t> entry;
        eQueuePush expected;
    };
    // 65504 message bytes is the largest entry the queue accepts, the same largest write the
    // mailbox takes; an empty entry is Ignored without changing the size, and the quit entry is
    // queued like any other.
    const Row rows[] = {
        {"the longest a mailbox takes", CMessageQueue::MakeEntry(std::vector<uint8_t>(65504)), eQueuePush::Queued},
        {"one byte more", CMessageQueue::MakeEntry(std::vector<uint8_t>(65505)), eQueuePush::TooLong},
        {"no entry", {}, eQueuePush::Ignored},
        {"quit message", CMessageQueue::MakeQuitEntry(), eQueuePush::Queued},
    };
    CMessageQueue queue;
    size_t queued = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        EXPECT_EQ(queue.Push(row.entry), row.expected);
        if (row.expected == eQueuePush::Queued) ++queued;
        EXPECT_EQ(queue.Size(), queued);
    }
}

}  // namespace
