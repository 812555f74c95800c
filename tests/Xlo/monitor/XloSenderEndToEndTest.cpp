// The whole road through the shared library and the sender program Xlo that
// sits beside this test: xloCreate, a commit, the program's POST to a local
// HTTPS server; a killed program replaced by a new one with a new mailbox;
// the release within its bound with a full queue; private mailboxes that
// are gone afterwards. The sender trusts the test's authority only while it
// runs with a plain user's rights, so a test run as root runs these as
// "nobody"; as administrator it trusts the system's authorities alone.
#include <gtest/gtest.h>

#include <json/json.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>

#include "../codec/TestKeys.h"
#include "../support/ChildProcesses.h"
#include "../support/KeyLines.h"
#include "../support/XloTestCodecs.h"
#include "ScopedUserRights.h"
#include "TestCertificates.h"
#include "TestClock.h"
#include "TestFolder.h"
#include "TestHttpsServer.h"
#include "TrustedPlace.h"
#include "xlo.h"

namespace {

using Clock = std::chrono::steady_clock;

class XloSenderEndToEndTest : public ::testing::Test {
protected:
    // Builds the shared pieces once for all tests. The server is made from the server identity,
    // which is signed by the test authority, so they are made in that order. The library's hosts,
    // protocol and public key are then pointed at the local server.
    static void SetUpTestSuite()
    {
        s_folder = new CTestFolder();
        s_ca = new CTestIdentity(MakeTestCa("tolvarec test ca"));
        s_serverIdentity = new CTestIdentity(MakeTestServerCert(*s_ca, "IP:127.0.0.1"));
        s_server = new CTestHttpsServer(*s_serverIdentity);
        // Mailboxes and archives are made below the test's own folder.
        s_temp = s_folder->MakeFolder("tmp");
        // The library and its sender work here with a plain user's rights.
        ASSERT_TRUE(CScopedUserRights::HandOver(s_folder->Path()) && CScopedUserRights::HandOver(s_temp));
        // TMPDIR is handed to the library and its sender so that mailboxes and archives land below
        // the test folder, where the archive test can search for leftovers.
        setenv("TMPDIR", s_temp.c_str(), 1);
        // The sender reads the test authority's certificate from this file while it runs with a
        // plain user's rights.
        setenv("TOLVAREC_SENDER_CA_FILE", s_folder->Write("ca.pem", s_ca->CertPem()).c_str(), 1);
        // Report and analytics traffic both go to the one local server, so a single request list
        // records everything the sender posts.
        const unsigned short port = static_cast<unsigned short>(s_server->Port());
        xloSetApplyKey("app-id", "app-key");
        xloSetHostInfo("127.0.0.1", port);
        xloSetSensorHostInfo("127.0.0.1", port);
        xloSetNetProtocol("https");
        xloSetPubCertificate(KeyLine(TestKeys2048().publicPem).c_str());
    }
    // Deletes in the reverse order of creation, so the server goes before the identity it was
    // built from.
    static void TearDownTestSuite()
    {
        delete s_server;
        delete s_serverIdentity;
        delete s_ca;
        delete s_folder;
        unsetenv("TOLVAREC_SENDER_CA_FILE");
        unsetenv("TMPDIR");
    }
    // A reason from the placement check skips the test instead of failing it. Otherwise the rights
    // change stays in force through the test body and ends in TearDown.
    void SetUp() override
    {
        const std::string refusal = RefusalForUserAndNobody(TestProgramFolder() + "/Xlo");
        if (!refusal.empty()) GTEST_SKIP() << "the sender beside this program would not be trusted: " << refusal;
        m_rights = std::make_unique<CScopedUserRights>();
    }
    void TearDown() override { m_rights.reset(); }

    // Makes, commits and frees one record and returns the commit's result. -9 reports a failed
    // xloCLTCreate, which keeps it apart from a commit failure. Analytics records get an event and
    // a string property; every other type gets only a page code.
    static int Commit(__xloHandle* client, __xloCltType type, const char* pageCode)
    {
        __xloCLTHandle* record = nullptr;
        if (xloCLTCreate(client, type, &record) != 0) return -9;
        if (type == XLO_CLT_SENSOR) {
            xloCLTSensorWriteEvent(record, "scan finished", 7);
            xloCLTSensorWriteStringProperties(record, "scene", "deleted files");
        } else {
            xloCLTWriteData(record, XLO_OPERATE_PAGE_CODE, pageCode, 0);
        }
        const int result = xloCLTCommit(record);
        xloCLTFree(record);
        return result;
    }
    // The server lives for the whole suite, so tests compare with a count taken at their own start
    // and never with an absolute number.
    static size_t Received() { return s_server->Requests().size(); }
    // The one sender program running, once it has started.
    static tagChild Sender()
    {
        // If no single Xlo child appears within five seconds, this default-built value is
        // returned, and callers check its pid.
        tagChild found;
        WaitUntil(
            [&] {
                std::vector<tagChild> children = ChildrenNamed("Xlo");
                if (children.size() == 1) found = children[0];
                return children.size() == 1;
            },
            std::chrono::seconds(5));
        return found;
    }

    static CTestFolder* s_folder;
    static std::string s_temp;
    static CTestIdentity* s_ca;
    static CTestIdentity* s_serverIdentity;
    static CTestHttpsServer* s_server;
    // Set only by the base SetUp; the administrator fixture leaves it empty.
    std::unique_ptr<CScopedUserRights> m_rights;
};

CTestFolder* XloSenderEndToEndTest::s_folder = nullptr;
std::string XloSenderEndToEndTest::s_temp;
CTestIdentity* XloSenderEndToEndTest::s_ca = nullptr;
CTestIdentity* XloSenderEndToEndTest::s_serverIdentity = nullptr;
CTestHttpsServer* XloSenderEndToEndTest::s_server = nullptr;

TEST_F(XloSenderEndToEndTest, CommitsReachTheServerThroughTheSenderAndAKilledSenderIsReplaced)
{
    __xloHandle* client = nullptr;
    ASSERT_EQ(xloCreate(&client), 0);
    const tagChild first = Sender();
    ASSERT_NE(first.pid, 0);
    const std::string firstMailbox = MailboxOf(first);
    struct stat info {};
    ASSERT_EQ(lstat(firstMailbox.c_str(), &info), 0);
    // The mailbox must be a file that only its owner can read and write, and lstat makes sure a
    // link in its place is not followed.
    EXPECT_EQ(info.st_mode & 07777, 0600u);

    const size_t before = Received();
    ASSERT_EQ(Commit(client, XLO_CLT_OPERATE, "home page"), 0);
    ASSERT_TRUE(WaitUntil([&] { return Received() == before + 1; }, std::chrono::seconds(10)));
    tagReceivedRequest request = s_server->Requests().back();
    EXPECT_EQ(request.head.rfind("POST /v1/log/user-operate HTTP/1.1\r\n", 0), 0u) << request.head;
    const std::string type = HeaderValue(request.head, "Content-Type");
    // "boundary=" is nine characters long, so +9 starts right after it: for "multipart/form-data;
    // boundary=XYZ" the boundary is "XYZ".
    tagFormParts parts = SplitForm(request.body, type.substr(type.find("boundary=") + 9));
    EXPECT_EQ(parts.order, "app_id,client_time,client_type,data,live_id,mid,signature,trip_id,version");
    // This is the private half of the pair whose public half SetUpTestSuite installed, and the
    // encrypted data part cannot be opened without it.
    xloSetPriCcertificate(KeyLine(TestKeys2048().privatePem).c_str());
    int length = 0;
    const std::string& data = parts.content["data"];
    char* opened = xloDecryptData(data.data(), static_cast<int>(data.size()), &length);
    ASSERT_NE(opened, nullptr);
    Json::Value body;
    // The length bounds the text, so the decrypted buffer is not read as a NUL-terminated string.
    Json::Reader().parse(std::string(opened, static_cast<size_t>(length)), body);
    xloDataFree(opened);
    EXPECT_EQ(body["page_code"].asString(), "home page");

    ASSERT_EQ(Commit(client, XLO_CLT_SENSOR, nullptr), 0);
    ASSERT_TRUE(WaitUntil([&] { return Received() == before + 2; }, std::chrono::seconds(10)));
    request = s_server->Requests().back();
    // Analytics events go to a different path, and their body is a plain form field rather than
    // multipart.
    EXPECT_EQ(request.head.rfind("POST /sa?project=default HTTP/1.1\r\n", 0), 0u) << request.head;
    EXPECT_EQ(request.body.rfind("data_list=", 0), 0u);

    // SIGKILL leaves the sender no chance to clean up, so replacing it and removing its mailbox
    // are left to the library.
    ASSERT_EQ(kill(first.pid, SIGKILL), 0);
    ASSERT_TRUE(WaitUntil(
        [&] {
            std::vector<tagChild> children = ChildrenNamed("Xlo");
            // A new pid, not just a count of one, shows the program was replaced; checking the
            // count alone could still match the killed program before it is gone.
            return children.size() == 1 && children[0].pid != first.pid;
        },
        std::chrono::seconds(10)));
    const tagChild second = Sender();
    EXPECT_NE(MailboxOf(second), firstMailbox);
    EXPECT_NE(access(firstMailbox.c_str(), F_OK), 0) << "the dead program's mailbox is removed";
    ASSERT_EQ(Commit(client, XLO_CLT_OPERATE, "after restart"), 0);
    EXPECT_TRUE(WaitUntil([&] { return Received() == before + 3; }, std::chrono::seconds(10)));

    xloFree(client);
    // This is checked right after xloFree returns, so the release itself must remove the mailbox.
    EXPECT_NE(access(MailboxOf(second).c_str(), F_OK), 0) << "mailboxes are gone afterwards";
    EXPECT_TRUE(WaitUntil([] { return ChildrenNamed("Xlo").empty(); }, std::chrono::seconds(5)))
        << "the quit message ends the program";
}

TEST_F(XloSenderEndToEndTest, FunctionLogArchiveIsUploadedAndRemovedOnceSent)
{
    __xloHandle* client = nullptr;
    ASSERT_EQ(xloCreate(&client), 0);
    ASSERT_NE(Sender().pid, 0);
    const size_t before = Received();
    __xloCLTHandle* record = xloCLTCreate2(client, XLO_CLT_LOG);
    ASSERT_NE(record, nullptr);
    xloCLTWriteInt(record, XLO_LOG_LEVEL, 2);
    // The attachment is a file written into the test folder, and its content is what the archive
    // carries.
    xloCLTWriteData(record, XLO_LOG_ATTACHMENT, s_folder->Write("scan.log", "scan failed at sector 9").c_str(), 0);
    // This stamp names the uploaded archive, which is checked below as "e2e-stamp.zip".
    xloSetDumpTimeStmp("e2e-stamp");
    ASSERT_EQ(xloCLTCommit(record), 0);
    xloCLTFree(record);
    ASSERT_TRUE(WaitUntil([&] { return Received() == before + 1; }, std::chrono::seconds(10)));
    const tagReceivedRequest request = s_server->Requests().back();
    EXPECT_EQ(request.head.rfind("POST /v1/log/function-log HTTP/1.1\r\n", 0), 0u);
    const std::string type = HeaderValue(request.head, "Content-Type");
    tagFormParts parts = SplitForm(request.body, type.substr(type.find("boundary=") + 9));
    // Every zip archive begins with the "PK" signature.
    EXPECT_EQ(parts.content["file"].rfind("PK", 0), 0u) << "a zip archive";
    EXPECT_NE(request.body.find("filename=\"e2e-stamp.zip\""), std::string::npos);
    xloFree(client);
    // The archive lived in the library's private work folder, below the
    // test's temporary folder: the sender removed it once it was sent.
    size_t archives = 0;
    // The whole temporary tree is walked, so a leftover archive in any subfolder is counted.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(s_temp)) {
        archives += entry.path().extension() == ".zip" ? 1 : 0;
    }
    EXPECT_EQ(archives, 0u);
}

TEST_F(XloSenderEndToEndTest, ReleaseWithAFullQueueEndsWithinItsBound)
{
    __xloHandle* client = nullptr;
    ASSERT_EQ(xloCreate(&client), 0);
    const std::string mailbox = MailboxOf(Sender());
    // The burst leaves many messages waiting when xloFree starts.
    for (int i = 0; i < 150; ++i) ASSERT_EQ(Commit(client, XLO_CLT_OPERATE, "burst"), 0);
    const Clock::time_point start = Clock::now();
    xloFree(client);
    // steady_clock cannot jump with changes to the wall clock. The 10.5-second limit is the
    // release's bound plus a small margin.
    EXPECT_LT(std::chrono::duration<double>(Clock::now() - start).count(), 10.5);
    EXPECT_NE(access(mailbox.c_str(), F_OK), 0);
    EXPECT_TRUE(WaitUntil([] { return ChildrenNamed("Xlo").empty(); }, std::chrono::seconds(5)));
}

// Under "sudo -E" the variable would be the caller's choice of whom a root
// process trusts: as administrator the sender ignores it.
class XloSenderAsAdministratorTest : public XloSenderEndToEndTest {
protected:
    // Unlike the base SetUp, this makes no CScopedUserRights, so the library and the sender it
    // starts keep root's rights.
    void SetUp() override
    {
        if (geteuid() != 0) GTEST_SKIP() << "only a test run as root starts the sender as administrator";
        // For root, the path to the program is checked for root alone, not also for a plain user
        // and "nobody".
        const std::string refusal = FirstRefusalOnTheWay(TestProgramFolder() + "/Xlo");
        if (!refusal.empty()) GTEST_SKIP() << "the sender beside this program would not be trusted: " << refusal;
    }
};

TEST_F(XloSenderAsAdministratorTest, TrustsOnlyTheSystemsAuthorities)
{
    __xloHandle* client = nullptr;
    ASSERT_EQ(xloCreate(&client), 0);
    ASSERT_NE(Sender().pid, 0);
    const size_t before = Received();
    // Earlier tests may have failed handshakes on the shared server, so only an increase counts.
    const int refusedBefore = s_server->FailedHandshakes();
    ASSERT_EQ(Commit(client, XLO_CLT_OPERATE, "home page"), 0);
    EXPECT_TRUE(WaitUntil([&] { return s_server->FailedHandshakes() > refusedBefore; }, std::chrono::seconds(10)))
        << "the sender tried and refused the test's certificate";
    xloFree(client);
    // The refused handshake must leave the request list unchanged.
    EXPECT_EQ(Received(), before) << "nothing reached the server";
}

}  // namespace
