// The log server with the real telemetry library beside this test: its
// start, an event of its own and its close reach a local HTTPS server
// through the sender program. The sender trusts the test's authority only
// while it runs with a plain user's rights, so a test run as root runs as
// "nobody" here.
#include <gtest/gtest.h>

#include <chrono>

#include "../../Xlo/codec/TestKeys.h"
#include "../../Xlo/support/KeyLines.h"
#include "../../Xlo/support/XloTestCodecs.h"
#include "Base64.h"
#include "CQuillon.h"
#include "ScopedUserRights.h"
#include "TestCertificates.h"
#include "TestClock.h"
#include "TestFolder.h"
#include "TestHttpsServer.h"
#include "TrustedPlace.h"
#include "UrlCodec.h"

namespace {

using quillon::CQuillon;
using quillon::CXloBinding;

// Upper bound for each WaitUntil below, since the sender program delivers the posts asynchronously
// and the test can only poll the server's record of requests.
constexpr std::chrono::seconds kPatience{15};

// The JSON text of an analytics batch: URL, Base64 and gzip undone.
std::string BatchText(const std::string& body)
{
    // The body is form-encoded as "data_list=<field>&gzip=1"; the field is URL-encoded Base64 of
    // gzip data, so the steps run in reverse: URL, then Base64, then gzip.
    const std::string prefix = "data_list=";
    const size_t end = body.find("&gzip=1");
    // Returns an empty string when the body does not start with the prefix or lacks "&gzip=1". For
    // a body "data_list=abc&gzip=1", the prefix size is 10 and end is 13, so the field is "abc".
    if (body.rfind(prefix, 0) != 0 || end == std::string::npos) return std::string();
    const std::string field = body.substr(prefix.size(), end - prefix.size());
    const std::string base64 = xlo::UrlDecode(field.data(), static_cast<long>(field.size()));
    return Gunzip(xlo::Base64Decode(base64.data(), static_cast<long>(base64.size())));
}

class QuillonEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A non-empty refusal means the sender program beside this test would not be trusted
        // either as the current user or as "nobody", so nothing could reach the server and the
        // test is skipped rather than failed.
        const std::string refusal = RefusalForUserAndNobody(TestProgramFolder() + "/Xlo");
        if (!refusal.empty()) GTEST_SKIP() << "the sender beside this program would not be trusted: " << refusal;
        m_serverIdentity = MakeTestServerCert(m_ca, "IP:127.0.0.1");
        m_server = std::make_unique<CTestHttpsServer>(m_serverIdentity);
        const std::string temp = m_folder.MakeFolder("tmp");
        // Temporary files go into the test folder, which is handed over below so the lowered user
        // can write there.
        setenv("TMPDIR", temp.c_str(), 1);
        // Points the sender at the test authority's certificate so it accepts the local server's
        // identity.
        setenv("TOLVAREC_SENDER_CA_FILE", m_folder.Write("ca.pem", m_ca.CertPem()).c_str(), 1);
        // Both folders must be handed over before the rights are lowered, or the lowered user
        // could not write into them.
        ASSERT_TRUE(CScopedUserRights::HandOver(m_folder.Path()) && CScopedUserRights::HandOver(temp));
        // Rights stay lowered for the whole test body until TearDown resets this pointer.
        m_rights = std::make_unique<CScopedUserRights>();
    }
    void TearDown() override
    {
        // Rights are restored before the environment is cleared, undoing SetUp in reverse order.
        m_rights.reset();
        unsetenv("TOLVAREC_SENDER_CA_FILE");
        unsetenv("TMPDIR");
    }

    // Requests to path so far; analytics ones as their batch text.
    std::vector<std::string> Received(const std::string& path) const
    {
        std::vector<std::string> found;
        // Matches on the exact request line, so the query string must match too, and results keep
        // the server's arrival order.
        for (const tagReceivedRequest& request : m_server->Requests()) {
            if (request.head.rfind("POST " + path + " HTTP/1.1\r\n", 0) != 0) continue;
            // Paths starting with "/sa" carry analytics batches and are decoded; any other body is
            // returned as sent.
            found.push_back(path.rfind("/sa", 0) == 0 ? BatchText(request.body) : request.body);
        }
        return found;
    }
    bool EventReceived(const std::string& text) const
    {
        // Substring search over every decoded batch so far; callers pass the name with its quotes
        // so it matches a JSON string value, not part of a longer name.
        for (const std::string& batch : Received("/sa?project=production")) {
            if (batch.find(text) != std::string::npos) return true;
        }
        return false;
    }

    CTestFolder m_folder;
    // Built when the fixture is constructed, before SetUp issues the server identity from it.
    CTestIdentity m_ca = MakeTestCa("tolvarec test ca");
    CTestIdentity m_serverIdentity;
    std::unique_ptr<CTestHttpsServer> m_server;
    std::unique_ptr<CScopedUserRights> m_rights;
};

TEST_F(QuillonEndToEndTest, StartEventsAndCloseReachTheServer)
{
    const TestKeyPair& keys = TestKeys2048();
    CXloBinding binding;
    CQuillon quillon(binding, [&] {
        quillon::tagQuillonSettings settings;
        settings.serverPublicKey = KeyLine(keys.publicPem);
        settings.clientPrivateKey = KeyLine(keys.privatePem);
        settings.consoleHost = "console.test";
        return settings;
    });
    const std::string logFolder = m_folder.MakeFolder("logs");
    quillon::tagQuillonInit init;
    init.logFolder = logFolder.c_str();
    init.applicationId = "app-id";
    init.applicationKey = "app-key";
    init.host = "127.0.0.1";
    // Log and analytics posts both go to the same test server, told apart only by path.
    init.port = m_server->Port();
    init.sensorHost = "127.0.0.1";
    init.sensorPort = m_server->Port();
    init.sensorPath = "/sa?project=production";
    init.urlVersion = "/v1.1";
    init.midVersion = 1;
    init.libraryName = "xlo.so";
    quillon.Init(init);
    ASSERT_NE(quillon.GetMid(), nullptr);
    // The log folder is new, so this counts as a first start.
    EXPECT_TRUE(quillon.IsFirstStart());

    EXPECT_TRUE(WaitUntil([&] { return EventReceived("\"pSoftStart\""); }, kPatience));
    // Start alone must produce exactly one function-log post; the second arrives only with Free.
    EXPECT_TRUE(WaitUntil([&] { return Received("/v1.1/log/function-log").size() == 1; }, kPatience));

    // Clearing first leaves "scene" as the only property carried by the next event.
    quillon.ClearProperty();
    quillon.insertStr("scene", "deleted files");
    quillon.SensorAddEvent("pScanDone");
    EXPECT_TRUE(WaitUntil([&] { return EventReceived("\"pScanDone\""); }, kPatience));
    // Checked without waiting, since the property is expected in a batch already received with
    // pScanDone.
    EXPECT_TRUE(EventReceived("\"deleted files\""));

    quillon.Free();
    EXPECT_TRUE(WaitUntil([&] { return EventReceived("\"pSoftClose\""); }, kPatience));
    // Free adds the close event and a second function-log post, raising the count from 1 to 2.
    EXPECT_TRUE(WaitUntil([&] { return Received("/v1.1/log/function-log").size() == 2; }, kPatience));
}

}  // namespace
