// The log server over a recording telemetry library: configuration, start
// and close telemetry, the first-start marker, records and their fields,
// events with the commit switch and from two threads, crash reports, and
// "no telemetry" when the library is missing or incomplete.
#include "CQuillon.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <thread>

#include "CrashReportText.h"
#include "FakeXlo.h"
#include "TestFolder.h"

namespace {

using quillon::CQuillon;
using quillon::CXloBinding;
using quillon::tagQuillonInit;
using quillon::tagQuillonSettings;

// Copies the fake library's committed records under its mutex, so a read never overlaps a commit.
std::vector<tagFakeRecord> Committed()
{
    std::lock_guard<std::mutex> guard(FakeXlo().mutex);
    return FakeXlo().committed;
}

// Sensor records whose event field equals name, in commit order.
std::vector<tagFakeRecord> Events(const std::string& name)
{
    std::vector<tagFakeRecord> events;
    for (const tagFakeRecord& record : Committed()) {
        if (record.type == XLO_CLT_SENSOR && record.One("event") == name) events.push_back(record);
    }
    return events;
}

std::vector<tagFakeRecord> Records(int type)
{
    std::vector<tagFakeRecord> records;
    for (const tagFakeRecord& record : Committed()) {
        if (record.type == type) records.push_back(record);
    }
    return records;
}

// The server calls this function for its settings; console.test is the host that crash addresses
// are built from.
tagQuillonSettings TestSettings()
{
    return tagQuillonSettings{"server-public-key-line", "client-private-key-line", "console.test", "", ""};
}

class CQuillonTest : public ::testing::Test {
protected:
    // The fake is reset and bound into m_binding before the server is made over that binding.
    void SetUp() override
    {
        ResetFakeXlo();
        ASSERT_TRUE(BindFakeXlo(m_binding));
        m_logFolder = m_folder.MakeFolder("logs");
        m_quillon = MakeQuillon();
    }

    std::unique_ptr<CQuillon> MakeQuillon() { return std::make_unique<CQuillon>(m_binding, TestSettings); }

    tagQuillonInit Arguments(bool enable) const
    {
        tagQuillonInit init;
        init.logFolder = m_logFolder.c_str();
        init.applicationId = "app-id";
        init.applicationKey = "app-key";
        init.host = "requests.test";
        // 65536 + 443 cut to 16 bits is 443, which the init test finds in the call
        // "requests.test:443".
        init.port = 65536 + 443;  // passed on as 16 bits
        init.sensorHost = "collector.test";
        init.sensorPort = 8106;
        init.sensorPath = "/sa?project=production";
        init.urlVersion = "/v1.1";
        init.midVersion = 1;
        init.libraryName = "xlo.so";
        // enable decides whether start and close telemetry are sent and whether the first-start
        // marker is written.
        init.enable = enable;
        return init;
    }
    // One event of the calling thread.
    void Event(const char* name, int value)
    {
        // ClearProperty begins a fresh property set for the calling thread.
        m_quillon->ClearProperty();
        m_quillon->insertInt("value", value);
        m_quillon->SensorAddEvent(name);
    }

    CTestFolder m_folder;
    std::string m_logFolder;
    CXloBinding m_binding;
    std::unique_ptr<CQuillon> m_quillon;
};

// Init makes one client, passes both hosts with their ports, and sends one pSoftStart event marked
// as first start plus one log record with level 4, codes 0002 and 0001 and the text "software
// open". A second Init while that client exists makes no call at all, even with another host and
// enable off.
TEST_F(CQuillonTest, InitConfiguresOnceAndSendsTheStartTelemetry)
{
    m_quillon->Init(Arguments(true));
    EXPECT_EQ(FakeXlo().clients, 1);
    const std::vector<std::string> calls = FakeXlo().calls;
    EXPECT_NE(std::find(calls.begin(), calls.end(), "requests.test:443"), calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "collector.test:8106"), calls.end());
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "EnableSandbox"), 0);

    ASSERT_EQ(Events("pSoftStart").size(), 1u);
    EXPECT_EQ(Events("pSoftStart")[0].One("if_pc_first_start"), "true");
    const std::vector<tagFakeRecord> logs = Records(XLO_CLT_LOG);
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0].One("50"), "4");
    EXPECT_EQ(logs[0].One("51"), "0002");
    EXPECT_EQ(logs[0].One("52"), "0001");
    EXPECT_EQ(logs[0].One("53"), "software open");

    const size_t before = FakeXlo().calls.size();
    tagQuillonInit other = Arguments(false);
    other.host = "other.test";
    m_quillon->Init(other);
    EXPECT_EQ(FakeXlo().calls.size(), before) << "a second start changes nothing while a client exists";
    EXPECT_EQ(FakeXlo().clients, 1);
}

// A failed create leaves no client, no record and no marker, and the next Init tries again and
// then sends the start event once.
TEST_F(CQuillonTest, AFailedClientIsCreatedAgainByTheNextStart)
{
    FakeXlo().failCreate = true;
    m_quillon->Init(Arguments(true));
    EXPECT_EQ(FakeXlo().clients, 0);
    EXPECT_TRUE(Committed().empty());
    EXPECT_NE(access((m_logFolder + "/bFirstStart.dat").c_str(), F_OK), 0);

    FakeXlo().failCreate = false;
    m_quillon->Init(Arguments(true));
    EXPECT_EQ(FakeXlo().clients, 1);
    EXPECT_EQ(Events("pSoftStart").size(), 1u);
}

// The first enabled start creates the marker with mode 0600; a new server over the same folder
// finds it and reports pSoftStart as not a first start.
TEST_F(CQuillonTest, FirstStartMarkerIsWrittenOnceAndPrivately)
{
    m_quillon->Init(Arguments(true));
    EXPECT_TRUE(m_quillon->IsFirstStart());
    struct stat info {};
    ASSERT_EQ(stat((m_logFolder + "/bFirstStart.dat").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    m_quillon->Free();
    m_quillon.reset();
    ResetFakeXlo();

    m_quillon = MakeQuillon();
    m_quillon->Init(Arguments(true));
    EXPECT_FALSE(m_quillon->IsFirstStart());
    ASSERT_EQ(Events("pSoftStart").size(), 1u);
    EXPECT_EQ(Events("pSoftStart")[0].One("if_pc_first_start"), "false");
}

// The log folder belongs to the user who started the program; the program
// may run as root. Whatever stands at the marker's name is the answer.
TEST_F(CQuillonTest, FirstStartMarkerIsNeverWrittenThroughALink)
{
    const std::string marker = m_logFolder + "/bFirstStart.dat";
    const std::string target = m_folder.File("elsewhere");
    struct Case {
        const char* why;
        bool targetExists;
        bool markerIsFolder;
        bool firstStart;
    };
    // A link at the marker's name counts as an existing marker whether or not its target exists,
    // so nothing is created at the target or truncated there. A folder there is not taken as the
    // marker, so that start counts as first.
    const Case cases[] = {
        {"a link to a missing file", false, false, false},
        {"a link to an existing file", true, false, false},
        {"a folder of the marker's name is no marker", false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Both paths are cleared for each case, so a link or folder from one case never carries
        // into the next.
        std::filesystem::remove_all(marker);
        std::filesystem::remove(target);
        if (c.targetExists) m_folder.Write("elsewhere", "kept");
        if (c.markerIsFolder) {
            ASSERT_EQ(mkdir(marker.c_str(), 0700), 0);
        } else {
            ASSERT_EQ(symlink(target.c_str(), marker.c_str()), 0);
        }
        // A fresh fake and server per case, so each Init starts a new client.
        ResetFakeXlo();
        m_quillon = MakeQuillon();
        m_quillon->Init(Arguments(true));
        EXPECT_EQ(m_quillon->IsFirstStart(), c.firstStart);
        struct stat info {};
        EXPECT_EQ(lstat(target.c_str(), &info) == 0, c.targetExists) << "nothing made at the link's target";
        if (c.targetExists) {
            EXPECT_EQ(info.st_size, 4) << "the target is not emptied";
        }
        m_quillon->Free();
    }
}

// The marker is made relative to the log folder's descriptor: a link put in
// the folder's place is not followed to a folder of someone else's choice.
TEST_F(CQuillonTest, FirstStartMarkerIsNeverMadeThroughALinkInTheLogFoldersPlace)
{
    // The log folder is replaced by a link to another folder before Init runs.
    const std::string elsewhere = m_folder.MakeFolder("elsewhere");
    ASSERT_TRUE(std::filesystem::remove(m_logFolder));
    ASSERT_EQ(symlink(elsewhere.c_str(), m_logFolder.c_str()), 0);
    m_quillon->Init(Arguments(true));
    EXPECT_EQ(access((elsewhere + "/bFirstStart.dat").c_str(), F_OK), -1) << "nothing made behind the link";
    EXPECT_EQ(FakeXlo().clients, 1) << "the log server still starts";
}

// With enable off, a client is still made, but Init writes no marker and Free commits nothing
// while dropping the client.
TEST_F(CQuillonTest, DisabledSendsNoStartOrCloseTelemetryAndWritesNoMarker)
{
    m_quillon->Init(Arguments(false));
    EXPECT_EQ(FakeXlo().clients, 1);
    EXPECT_FALSE(m_quillon->IsFirstStart());
    EXPECT_NE(access((m_logFolder + "/bFirstStart.dat").c_str(), F_OK), 0);
    m_quillon->Free();
    EXPECT_TRUE(Committed().empty());
    EXPECT_EQ(FakeXlo().clients, 0);
}

// Free before any Init commits nothing. After Init the fake is reset, with its client count put
// back to one so only Free's records are counted; a second Free adds nothing.
TEST_F(CQuillonTest, ReleaseSendsCloseTelemetryOnceAndFreesTheClient)
{
    m_quillon->Free();
    EXPECT_TRUE(Committed().empty()) << "nothing without a client";
    m_quillon->Init(Arguments(true));
    ResetFakeXlo();
    FakeXlo().clients = 1;
    m_quillon->Free();
    m_quillon->Free();
    EXPECT_EQ(FakeXlo().clients, 0);
    const std::vector<tagFakeRecord> logs = Records(XLO_CLT_LOG);
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0].One("53"), "software close");
    EXPECT_TRUE(logs[0].All("54").empty()) << "no extend data";
    ASSERT_EQ(Events("pSoftClose").size(), 1u);
    EXPECT_EQ(Events("pSoftClose")[0].fields.size(), 1u) << "only the event name";
}

// Levels 1 and 2 attach the ".log" regular files of the log folder, but not .txt files or folders
// named ".log", and level 4 attaches none. A caller's file comes after them at any level, and an
// empty name is ignored.
TEST_F(CQuillonTest, LogRecordsAttachTheLogFolderFilesByLevel)
{
    m_folder.Write("logs/scan.log", "a");
    m_folder.Write("logs/notes.txt", "b");
    m_folder.MakeFolder("logs/old.log");
    m_quillon->Init(Arguments(false));
    const std::string scanLog = m_logFolder + "/scan.log";
    struct Case {
        const char* why;
        int level;
        const char* file;
        std::vector<std::string> attached;
    };
    const Case cases[] = {
        {"level 4 attaches nothing", 4, nullptr, {}},
        {"level 1 attaches the .log files, not folders", 1, nullptr, {scanLog}},
        {"level 2 too", 2, nullptr, {scanLog}},
        {"the caller's file comes last", 2, "/tmp/extra.dmp", {scanLog, "/tmp/extra.dmp"}},
        {"the caller's file also at level 4", 4, "/tmp/extra.dmp", {"/tmp/extra.dmp"}},
        {"an empty file name adds nothing", 4, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ResetFakeXlo();
        // Field 50 carries the level and field 55 the attached paths in order.
        m_quillon->LogError2(c.level, "0003", "0004", c.file, "data", "");
        const std::vector<tagFakeRecord> logs = Records(XLO_CLT_LOG);
        ASSERT_EQ(logs.size(), 1u);
        EXPECT_EQ(logs[0].All("55"), c.attached);
        EXPECT_EQ(logs[0].One("50"), std::to_string(c.level));
        EXPECT_TRUE(logs[0].All("54").empty()) << "empty texts are not written";
    }
}

// A link named like a log file would put any file the program can read,
// root's own included, into the archive sent to the telemetry server.
TEST_F(CQuillonTest, LinksInTheLogFolderAreNeverAttached)
{
    const std::string secret = m_folder.Write("secret.txt", "root only");
    const std::string inner = m_folder.MakeFolder("logs/real");
    // Three links named like log files point to a file, to a folder and to nothing; only the
    // regular scan.log may be attached.
    ASSERT_EQ(symlink(secret.c_str(), (m_logFolder + "/secret.log").c_str()), 0);
    ASSERT_EQ(symlink(inner.c_str(), (m_logFolder + "/folder.log").c_str()), 0);
    ASSERT_EQ(symlink(m_folder.File("missing").c_str(), (m_logFolder + "/dangling.log").c_str()), 0);
    m_folder.Write("logs/scan.log", "a");
    m_quillon->Init(Arguments(false));
    m_quillon->LogError(2, "0003", "0004", "data", "");
    const std::vector<tagFakeRecord> logs = Records(XLO_CLT_LOG);
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0].All("55"), std::vector<std::string>{m_logFolder + "/scan.log"});
}

// Operation fields 10 to 12 carry page, event and text in call order. The install record carries 3
// and the version in fields 1 and 2, and its empty third argument writes no field 4.
TEST_F(CQuillonTest, OperationAndInstallRecordsCarryTheirFields)
{
    m_quillon->Init(Arguments(false));
    m_quillon->LogOperateInfo("home", "click", "scan started");
    m_quillon->LogInstall(3, "2.1.0", "");
    const std::vector<tagFakeRecord> operations = Records(XLO_CLT_OPERATE);
    ASSERT_EQ(operations.size(), 1u);
    EXPECT_EQ(operations[0].One("10"), "home");
    EXPECT_EQ(operations[0].One("11"), "click");
    EXPECT_EQ(operations[0].One("12"), "scan started");
    const std::vector<tagFakeRecord> installs = Records(XLO_CLT_INSTALL);
    ASSERT_EQ(installs.size(), 1u);
    EXPECT_EQ(installs[0].One("1"), "3");
    EXPECT_EQ(installs[0].One("2"), "2.1.0");
    EXPECT_TRUE(installs[0].All("4").empty());
}

// With commit off, events queue in order; turning commit on sends all of them in that order and
// empties the queue, so turning it on again sends nothing more.
TEST_F(CQuillonTest, CommitSwitchQueuesEventsThenSendsThemInOrder)
{
    m_quillon->Init(Arguments(false));
    m_quillon->SetEnableCommit(false);
    Event("first", 1);
    Event("second", 2);
    Event("second", 3);
    EXPECT_TRUE(Records(XLO_CLT_SENSOR).empty());
    m_quillon->SetEnableCommit(true);
    const std::vector<tagFakeRecord> events = Records(XLO_CLT_SENSOR);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].One("event"), "first");
    EXPECT_EQ(events[1].One("value"), "2");
    EXPECT_EQ(events[2].One("value"), "3");
    m_quillon->SetEnableCommit(true);
    EXPECT_EQ(Records(XLO_CLT_SENSOR).size(), 3u) << "the queue is empty afterwards";
}

// An event made before Init is still waiting after Init. The next SensorAddEvent, with a null
// name, drops its own properties but still sends the waiting event.
TEST_F(CQuillonTest, AnUnnamedEventIsDroppedButTheQueueStillGoes)
{
    Event("queued before the client", 1);
    m_quillon->Init(Arguments(false));
    EXPECT_TRUE(Records(XLO_CLT_SENSOR).empty()) << "events wait without a client";
    m_quillon->ClearProperty();
    m_quillon->insertInt("dropped", 1);
    m_quillon->SensorAddEvent(nullptr);
    const std::vector<tagFakeRecord> events = Records(XLO_CLT_SENSOR);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].One("event"), "queued before the client");
    EXPECT_TRUE(events[0].All("dropped").empty());
}

// The null value and the null key are dropped, so seven of the nine properties remain and, with
// the event name, eight fields. A float prints with six decimals, and a list prints as its text, a
// bar and a count: 600 lengths come out as 500, no lengths as null, and a null text as nothing
// before the bar.
TEST_F(CQuillonTest, PropertiesKeepTheirTypesAndListsTheirBounds)
{
    m_quillon->Init(Arguments(false));
    std::vector<int> lengths(600, 1);
    char packed[] = "abc";
    m_quillon->ClearProperty();
    m_quillon->insertInt("int", -7);
    m_quillon->insertBool("bool", true);
    m_quillon->insertFloat("float", 0.5f);
    m_quillon->insertStr("text", "deleted files");
    m_quillon->insertStr("null text", nullptr);
    m_quillon->insertStr(nullptr, "no key");
    m_quillon->insertList("long list", packed, lengths.data(), 600);
    m_quillon->insertList("no lengths", packed, nullptr, 3);
    m_quillon->insertList("null text list", nullptr, lengths.data(), 2);
    m_quillon->SensorAddEvent("typed");
    const std::vector<tagFakeRecord> events = Events("typed");
    ASSERT_EQ(events.size(), 1u);
    const tagFakeRecord& event = events[0];
    EXPECT_EQ(event.fields.size(), 8u) << "the event name and seven properties";
    EXPECT_EQ(event.One("int"), "-7");
    EXPECT_EQ(event.One("bool"), "true");
    EXPECT_EQ(event.One("float"), "0.500000");
    EXPECT_EQ(event.One("text"), "deleted files");
    EXPECT_EQ(event.One("long list"), "abc|500");
    EXPECT_EQ(event.One("no lengths"), "abc|null");
    EXPECT_EQ(event.One("null text list"), "|2");
}

// Each thread sends 300 events with a yield between its two properties. Every event must hold
// exactly three fields with its own thread's value twice, which fails whenever one thread's
// properties land in the other's event.
TEST_F(CQuillonTest, EventsOfTwoThreadsNeverMix)
{
    m_quillon->Init(Arguments(false));
    ResetFakeXlo();
    constexpr int kEvents = 300;
    auto build = [this](const char* name, int thread) {
        for (int i = 0; i < kEvents; ++i) {
            m_quillon->ClearProperty();
            m_quillon->insertInt("thread", thread);
            std::this_thread::yield();
            m_quillon->insertInt("thread again", thread);
            m_quillon->SensorAddEvent(name);
        }
    };
    std::thread first(build, "from first", 1);
    std::thread second(build, "from second", 2);
    first.join();
    second.join();
    const std::vector<tagFakeRecord> events = Records(XLO_CLT_SENSOR);
    ASSERT_EQ(events.size(), 2u * kEvents);
    for (const tagFakeRecord& event : events) {
        const std::string thread = event.One("event") == "from first" ? "1" : "2";
        ASSERT_EQ(event.fields.size(), 3u);
        ASSERT_EQ(event.One("thread"), thread);
        ASSERT_EQ(event.One("thread again"), thread);
    }
}

// One thread begins an event and ends without sending it. This thread's event still goes out with
// only its name, and a log record made on a third thread must finish within ten seconds.
TEST_F(CQuillonTest, AnUnfinishedOrUnbegunEventBlocksNoOtherThread)
{
    m_quillon->Init(Arguments(false));
    std::thread([this] {
        m_quillon->ClearProperty();
        m_quillon->insertInt("left open", 1);
    }).join();
    m_quillon->SensorAddEvent("never begun");
    auto record = std::async(std::launch::async, [this] { m_quillon->LogOperateInfo("page", "event", "text"); });
    ASSERT_EQ(record.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    ASSERT_EQ(Events("never begun").size(), 1u);
    EXPECT_EQ(Events("never begun")[0].fields.size(), 1u) << "another thread's open event stays its own";
}

// A null path sends no crash event. With a path there is one log record at level 1 with codes 0001
// and 0001, no text, and scan.log followed by the dump as attachments. There is also one
// pSoftCrash event naming the last event sent as its source.
TEST_F(CQuillonTest, CrashReportSendsTheFatalRecordAndTheConsoleAddress)
{
    m_folder.Write("logs/scan.log", "a");
    m_quillon->Init(Arguments(false));
    Event("pScanDone", 1);
    m_quillon->SendCrashStackFile(nullptr);
    EXPECT_TRUE(Events("pSoftCrash").empty());

    ResetFakeXlo();
    m_quillon->SendCrashStackFile("/tmp/crash.dmp");
    const std::vector<tagFakeRecord> logs = Records(XLO_CLT_LOG);
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0].One("50"), "1");
    EXPECT_EQ(logs[0].One("51"), "0001");
    EXPECT_EQ(logs[0].One("52"), "0001");
    EXPECT_TRUE(logs[0].All("53").empty());
    EXPECT_EQ(logs[0].All("55"), (std::vector<std::string>{m_logFolder + "/scan.log", "/tmp/crash.dmp"}));

    // The dump stamp the fake recorded ends in three zeros, and it names the archive whose console
    // address the crash event must carry.
    const std::string stamp = FakeXlo().dumpStamp;
    ASSERT_GT(stamp.size(), 3u);
    EXPECT_EQ(stamp.substr(stamp.size() - 3), "000");
    const std::vector<tagFakeRecord> crashes = Events("pSoftCrash");
    ASSERT_EQ(crashes.size(), 1u);
    EXPECT_EQ(crashes[0].One("crash_source"), "pScanDone");
    const std::string archive = quillon::CrashArchivePath("app-id", quillon::TodayLocal(), "fake-mid", stamp);
    EXPECT_EQ(crashes[0].One("crash_log_path"), quillon::CrashConsoleAddress("console.test", "app-id", archive));
}

// BuildHttpData refuses a zero length or a null path, and DecryptData refuses a zero length; with
// the fake, a built request holds just the path, and length is set to its size.
TEST_F(CQuillonTest, SealingPassesThroughAndRefusesEmptyInput)
{
    m_quillon->Init(Arguments(false));
    int length = -1;
    EXPECT_EQ(m_quillon->BuildHttpData("/report", "{}", 0, length, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(m_quillon->BuildHttpData(nullptr, "{}", 2, length, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(m_quillon->DecryptData("x", 0, length), nullptr);
    void* request = m_quillon->BuildHttpData("/report", "{}", 2, length, nullptr, nullptr, nullptr);
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(std::string(static_cast<char*>(request), static_cast<size_t>(length)), "/report");
    m_quillon->FreeData(request);
    m_quillon->FreeData(nullptr);
    EXPECT_STREQ(m_quillon->GetMid(), "fake-mid");
}

// Whether nothing is bound or binding stops at the first, a middle or the last function, the
// server makes no call into the library and commits nothing.
TEST(CQuillonWithoutLibraryTest, EveryCallAnswersNoTelemetry)
{
    struct Case {
        const char* why;
        const char* missing;  // null: nothing bound at all
    };
    const Case cases[] = {
        {"no library", nullptr},
        {"the first function lacking", "xloBuildHttpData"},
        {"a middle function lacking", "xloCLTCommit"},
        {"the last function lacking", "xloBindDistinctID"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ResetFakeXlo();
        CXloBinding binding;
        if (c.missing != nullptr) {
            // Binding fails as a whole when any one function is missing.
            EXPECT_FALSE(BindFakeXlo(binding, c.missing));
        }
        CTestFolder folder;
        CQuillon quillon(binding, TestSettings);
        tagQuillonInit init;
        init.logFolder = folder.Path().c_str();
        init.libraryName = "absent-library.so";
        quillon.Init(init);
        EXPECT_EQ(quillon.GetMid(), nullptr);
        int length = 0;
        EXPECT_EQ(quillon.BuildHttpData("/report", "{}", 2, length, nullptr, nullptr, nullptr), nullptr);
        EXPECT_EQ(quillon.DecryptData("data", 4, length), nullptr);
        quillon.LogError(1, "0001", "0001", "data", nullptr);
        quillon.ClearProperty();
        quillon.SensorAddEvent("event");
        quillon.SendCrashStackFile("/tmp/crash.dmp");
        quillon.Free();
        EXPECT_FALSE(quillon.IsFirstStart());
        EXPECT_TRUE(FakeXlo().calls.empty());
        EXPECT_TRUE(Committed().empty());
    }
}

void RememberCrash(const char* path);
// Holds the last path passed to RememberCrash, for the hook test to read.
std::string g_crashPath;
void RememberCrash(const char* path) { g_crashPath = path; }

// The process-wide instance passes the crash path to the stored callback even though it has no
// telemetry and no mid.
TEST(CQuillonCrashHookTest, TellsTheStoredCallbackWithoutTelemetry)
{
    CQuillon* quillon = CQuillon::Instance();
    ASSERT_NE(quillon, nullptr);
    quillon->SetCrashReportCallback(&RememberCrash);
    CQuillon::CrashReportCallback(nullptr, "/tmp/crash.dmp");
    EXPECT_EQ(g_crashPath, "/tmp/crash.dmp");
    EXPECT_EQ(quillon->GetMid(), nullptr);
}

}  // namespace
