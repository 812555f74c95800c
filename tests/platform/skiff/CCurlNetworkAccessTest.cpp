/*
 * Tests the TLS client behind INetworkAccess against a local HTTPS server that records each
 * request it receives and answers with a reply the test sets. The fixture writes a test CA to a
 * file and points the client at it with SetNetworkAccessCaFile before creating the client. Its
 * destructor clears that setting again. Requests go out in two ways: as whole request texts
 * through PostToHost, or built with AddFormField, SetJsonBody, BuildFormPost and BuildJsonPost and
 * sent with SendRequest or Get. Reply buffers pass through Take, which copies them and hands them
 * back to FreeBuffer.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>

#include "TestCertificates.h"
#include "TestFolder.h"
#include "TestHttpsServer.h"
#include "skiff/INetworkAccess.h"

namespace {

// Address every connection here uses; the fixture's server certificate names this address, so host
// checks pass only when it is reached this way.
const char kLoopback[] = "127.0.0.1";

// Deleter for unique_ptr, so an access object is given back through its own Release rather than
// deleted.
struct AccessReleaser {
    void operator()(INetworkAccess* access) const { access->Release(); }
};

// Reply bytes copied out and the buffer given back, as every caller does.
std::unique_ptr<std::string> Take(INetworkAccess* access, char* reply, int length)
{
    // A null reply means no answer; the length is then not read and nothing is freed.
    if (reply == nullptr) return nullptr;
    auto bytes = std::make_unique<std::string>(reply, static_cast<size_t>(length));
    // The buffer must carry a NUL one byte past the reported length, so callers may also read it
    // as a C string.
    EXPECT_EQ(reply[length], '\0') << "a reply reads as text";
    // The bytes were copied first, so freeing the buffer here leaves the returned string valid.
    access->FreeBuffer(reply);
    return bytes;
}

// Builds the record that Get and SendRequest take. The host is cut to fit its array, and the value
// initialisation leaves the last byte as the terminating zero. The secure flag is set because
// every server in these tests speaks HTTPS.
tagNetConnInfo Connection(const char* host, int port)
{
    tagNetConnInfo connection{};
    std::strncpy(connection.host, host, sizeof(connection.host) - 1);
    connection.port = port;
    connection.secure = true;
    return connection;
}

class NetworkAccessTest : public ::testing::Test {
protected:
    NetworkAccessTest()
        : m_ca(MakeTestCa("tolvarec test CA")),
          m_server(MakeTestServerCert(m_ca, "IP:127.0.0.1,DNS:localhost")),
          m_https(m_server)
    {
        // The CA file is set before the client is created, so the client built next trusts the
        // test CA.
        SetNetworkAccessCaFile(m_folder.Write("ca.pem", m_ca.CertPem()).c_str());
        m_access.reset(CreateNetworkAccess());
    }
    ~NetworkAccessTest() override { SetNetworkAccessCaFile(nullptr); }

    // Replays a whole request text at the server's port through PostToHost and returns the copied
    // reply, or null when the client gives none.
    std::unique_ptr<std::string> Post(const std::string& request, int timeoutMs = 5000)
    {
        int length = -1;
        char* reply = m_access->PostToHost(kLoopback, m_https.Port(), request.data(), static_cast<int>(request.size()),
                                           &length, timeoutMs, 1);
        return Take(m_access.get(), reply, length);
    }

    // Declaration order is construction order: the folder, then the CA, then the server identity
    // signed by it, then the HTTPS server using that identity. The client is created in the
    // constructor body after all of these and is released before the server stops.
    CTestFolder m_folder;
    CTestIdentity m_ca;
    CTestIdentity m_server;
    CTestHttpsServer m_https;
    std::unique_ptr<INetworkAccess, AccessReleaser> m_access;
};

// A valid POST whose 4-byte body matches its Content-Length, carrying its own Host line; most
// tests reuse it.
const char kSealedRequest[] =
    "POST /v3/report/install HTTP/1.1\r\nHost: ignored.example\r\nSdk-Version: 7\r\n"
    "Content-Type: multipart/form-data; boundary=x\r\nContent-Length: 4\r\nConnection: close\r\n\r\nbody";

TEST_F(NetworkAccessTest, ReplaysARequestTextThroughTheClient)
{
    m_https.SetReply({200, "{\"code\":0}"});
    std::unique_ptr<std::string> reply = Post(kSealedRequest);
    ASSERT_TRUE(reply);
    EXPECT_EQ(*reply, "{\"code\":0}");

    // Requests() returns each request the server received, split into head and body.
    std::vector<tagReceivedRequest> seen = m_https.Requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].head.rfind("POST /v3/report/install HTTP/1.1\r\n", 0), 0u) << seen[0].head;
    EXPECT_NE(seen[0].head.find("\r\nSdk-Version: 7\r\n"), std::string::npos);
    EXPECT_NE(seen[0].head.find("\r\nContent-Type: multipart/form-data; boundary=x\r\n"), std::string::npos);
    // The host comes from where the request goes, not from the text.
    EXPECT_EQ(seen[0].head.find("ignored.example"), std::string::npos);
    EXPECT_EQ(seen[0].body, "body");
}

TEST_F(NetworkAccessTest, RefusesAMalformedRequestTextWithoutSending)
{
    // The lone LF after "X-A: 1" could make a server see a second header; the text must be
    // refused, and the empty request list shows nothing was sent.
    const std::string injected = "POST / HTTP/1.1\r\nX-A: 1\nX-B: 2\r\n\r\n";
    EXPECT_FALSE(Post(injected));
    EXPECT_TRUE(m_https.Requests().empty());
}

TEST_F(NetworkAccessTest, RefusesPortsOutsideTheTcpRange)
{
    // Zero, a negative port, and one above 65535 that, cut to 16 bits, would land on the server's
    // own port: 65536 + p wraps to p.
    for (int port : {0, -443, 65536 + m_https.Port()}) {
        SCOPED_TRACE(port);
        int length = -1;
        EXPECT_EQ(m_access->PostToHost(kLoopback, port, kSealedRequest, sizeof(kSealedRequest) - 1, &length, 2000, 1),
                  nullptr);
        tagNetConnInfo connection = Connection(kLoopback, port);
        EXPECT_EQ(m_access->Get(&connection, "/", &length, nullptr, 2000), nullptr);
        // On refusal Get sets the length to 0 rather than leaving the -1 it was given.
        EXPECT_EQ(length, 0);
    }
    EXPECT_TRUE(m_https.Requests().empty()) << "a port that wraps must not reach the server";
}

TEST_F(NetworkAccessTest, DecodesChunkedAndGzipReplies)
{
    struct Case {
        const char* why;
        bool chunked;
        bool gzip;
    };
    const Case kCases[] = {
        {"chunked", true, false},
        {"gzip", false, true},
        {"gzip in chunks", true, true},
    };
    // A 320-byte body, the same in every case, so the decoded reply can be compared byte for byte.
    const std::string body = "{\"code\":0,\"data\":\"" + std::string(300, 'q') + "\"}";
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        tagTestReply reply{200, body};
        reply.chunked = c.chunked;
        reply.gzip = c.gzip;
        m_https.SetReply(reply);
        std::unique_ptr<std::string> got = Post(kSealedRequest);
        ASSERT_TRUE(got);
        EXPECT_EQ(*got, body);
    }
}

TEST_F(NetworkAccessTest, SlowReplyEndsAtTheTimeOut)
{
    // The server waits 3000 ms while the client's timeout is 300 ms; ending in under 2000 ms shows
    // the timeout ended the call.
    tagTestReply slow{200, "late"};
    slow.delayMs = 3000;
    m_https.SetReply(slow);
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(Post(kSealedRequest, 300));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2000));
}

// Replies are small JSON envelopes; a server that sends without end, or a
// small body that inflates without end, must not fill the memory.
TEST_F(NetworkAccessTest, RepliesAreCappedAt16MiBAfterDecoding)
{
    // 16 MiB is 16777216 bytes. The first case sends exactly that and must arrive whole. The
    // second sends one byte more but gzip-compressed, so only its decoded size passes the cap, and
    // it must be dropped.
    constexpr size_t kCap = 16 * 1024 * 1024;
    struct Case {
        const char* why;
        size_t bytes;
        bool gzip;
        bool answered;
    };
    const Case cases[] = {
        {"exactly the cap", kCap, false, true},
        {"one byte more, from a small gzip body", kCap + 1, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        tagTestReply reply{200, std::string(c.bytes, 'x')};
        reply.gzip = c.gzip;
        m_https.SetReply(reply);
        // A 20000 ms timeout leaves room to move 16 MiB over loopback TLS before the timeout can
        // end the call.
        std::unique_ptr<std::string> got = Post(kSealedRequest, 20000);
        EXPECT_EQ(got != nullptr, c.answered);
        if (got) {
            EXPECT_EQ(got->size(), c.bytes);
        }
    }
}

TEST_F(NetworkAccessTest, ServerFailureIsNoReplyButOtherStatusesCarryTheirBody)
{
    // A 5xx status gives no reply at all, while the 401 below still returns its body, so a caller
    // can read the error code in it.
    m_https.SetReply({503, "busy"});
    EXPECT_FALSE(Post(kSealedRequest));
    m_https.SetReply({401, "{\"code\":\"20\"}"});
    std::unique_ptr<std::string> reply = Post(kSealedRequest);
    ASSERT_TRUE(reply);
    EXPECT_EQ(*reply, "{\"code\":\"20\"}");
}

TEST_F(NetworkAccessTest, BuiltFormRequestGoesOverTheConnectionRecord)
{
    m_https.SetReply({200, "ok"});
    // Fields are url-encoded in the order added: the blank becomes %20 and the ampersand %26,
    // giving "name=a%20b%26c&id=7".
    m_access->AddFormField("name", "a b&c");
    m_access->AddFormField("id", "7");
    int requestLength = 0;
    // Version "v2" and the path join into the target "/v2/user/login"; the extra header line is
    // passed with its own CR LF.
    char* request = m_access->BuildFormPost(kLoopback, "/user/login", "v2", &requestLength, "uc-appCode: 9\r\n");
    ASSERT_NE(request, nullptr);
    tagNetConnInfo connection = Connection(kLoopback, m_https.Port());
    int replyLength = 0;
    char* reply = m_access->SendRequest(&connection, request, requestLength, &replyLength, 5000);
    // The request buffer is freed once it has been sent; the reply goes through Take.
    m_access->FreeBuffer(request);
    ASSERT_TRUE(Take(m_access.get(), reply, replyLength));

    std::vector<tagReceivedRequest> seen = m_https.Requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].head.rfind("POST /v2/user/login HTTP/1.1\r\n", 0), 0u) << seen[0].head;
    EXPECT_NE(seen[0].head.find("\r\nuc-appCode: 9\r\n"), std::string::npos);
    EXPECT_NE(seen[0].head.find("\r\nContent-Type: application/x-www-form-urlencoded\r\n"), std::string::npos);
    EXPECT_EQ(seen[0].body, "name=a%20b%26c&id=7");
}

TEST_F(NetworkAccessTest, ResetForgetsTheJsonBody)
{
    // ResetRequest after SetJsonBody must leave the next JSON POST with an empty body and a
    // Content-Length of 0.
    m_access->SetJsonBody("{\"a\":1}");
    m_access->ResetRequest();
    int length = -1;
    // An empty version leaves the target as the path alone, "/p".
    char* request = m_access->BuildJsonPost(kLoopback, "/p", "", &length, nullptr);
    ASSERT_NE(request, nullptr);
    std::string text(request, static_cast<size_t>(length));
    m_access->FreeBuffer(request);
    EXPECT_NE(text.find("Content-Length: 0\r\n\r\n"), std::string::npos) << text;
}

TEST_F(NetworkAccessTest, BuildRefusesHeaderLinesAndHostsThatBreakTheText)
{
    struct Case {
        const char* why;
        const char* host;
        const char* headers;
    };
    // Each header case would add a line or break one; each host case would change the Host line or
    // carry a port. The builder must return null and set the length to 0.
    const Case kCases[] = {
        {"LF inside a header value", kLoopback, "Token: a\nX-Evil: 1\r\n"},
        {"CR inside a header value", kLoopback, "Token: a\rX-Evil: 1\r\n"},
        {"header line without a name", kLoopback, "just text\r\n"},
        {"host with a line break", "a.example\r\nX-Evil: 1", nullptr},
        {"host with a port", "a.example:80", nullptr},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        int length = -1;
        EXPECT_EQ(m_access->BuildJsonPost(c.host, "/p", "v1", &length, c.headers), nullptr);
        EXPECT_EQ(length, 0);
    }
}

TEST_F(NetworkAccessTest, GetByPathOrAbsoluteUrlSendsTheHeaderLines)
{
    // The handler echoes back the request line the server received, so each reply shows what the
    // client sent; the two extra flags are set on the reply as well.
    m_https.SetHandler([](const tagReceivedRequest& request) {
        return tagTestReply{200, request.head.substr(0, request.head.find("\r\n")), true, true};
    });
    tagNetConnInfo connection = Connection(kLoopback, m_https.Port());
    // The absolute form names the same host and port as the record; both forms must go out as the
    // same origin-form request line.
    const std::string absolute = "https://127.0.0.1:" + std::to_string(m_https.Port()) + "/a?b=1";
    for (const std::string& url : {std::string("/a?b=1"), absolute}) {
        SCOPED_TRACE(url);
        int length = 0;
        char* reply = m_access->Get(&connection, url.c_str(), &length, "Authorization: t\r\n", 5000);
        std::unique_ptr<std::string> got = Take(m_access.get(), reply, length);
        ASSERT_TRUE(got);
        EXPECT_EQ(*got, "GET /a?b=1 HTTP/1.1");
    }
    std::vector<tagReceivedRequest> seen = m_https.Requests();
    ASSERT_EQ(seen.size(), 2u);
    for (const tagReceivedRequest& request : seen) {
        EXPECT_EQ(request.head.rfind("GET /a?b=1 HTTP/1.1\r\n", 0), 0u) << request.head;
        EXPECT_NE(request.head.find("\r\nAuthorization: t\r\n"), std::string::npos);
    }
}

TEST_F(NetworkAccessTest, GetRefusesOtherSchemesAndBrokenUrls)
{
    tagNetConnInfo connection = Connection(kLoopback, m_https.Port());
    // Other schemes, a path carrying CR LF, an empty string and a path without a leading slash are
    // all refused before anything is sent.
    for (const char* url : {"file:///etc/passwd", "ftp://127.0.0.1/x", "/a\r\nX: 1", "", "relative"}) {
        SCOPED_TRACE(url);
        int length = -1;
        EXPECT_EQ(m_access->Get(&connection, url, &length, nullptr, 2000), nullptr);
        EXPECT_EQ(length, 0);
    }
    EXPECT_TRUE(m_https.Requests().empty());
}

// A server the test trusts only by its own CA: every certificate that does
// not chain to it, or does not name the host, ends the call unanswered.
TEST(NetworkAccessTls, RefusesCertificatesThatDoNotProveTheHost)
{
    // Runs without the fixture so each case can build its own server, certificate and client.
    CTestFolder folder;
    CTestIdentity trusted = MakeTestCa("trusted CA");
    CTestIdentity other = MakeTestCa("other CA");
    struct Case {
        const char* why;
        const CTestIdentity* issuer;
        const char* names;
        bool answered;
    };
    const Case kCases[] = {
        {"good certificate", &trusted, "IP:127.0.0.1", true},
        {"certificate from another CA", &other, "IP:127.0.0.1", false},
        {"certificate for another host name", &trusted, "DNS:wrong.example", false},
        {"certificate for another address", &trusted, "IP:127.0.0.2", false},
    };
    // The CA file names only the trusted CA and is set before any client is created; each case
    // then makes a fresh server and client.
    SetNetworkAccessCaFile(folder.Write("ca.pem", trusted.CertPem()).c_str());
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        CTestHttpsServer server(MakeTestServerCert(*c.issuer, c.names));
        server.SetReply({200, "hello"});
        std::unique_ptr<INetworkAccess, AccessReleaser> access(CreateNetworkAccess());
        tagNetConnInfo connection = Connection(kLoopback, server.Port());
        int length = 0;
        char* raw = access->Get(&connection, "/", &length, nullptr, 5000);
        std::unique_ptr<std::string> reply = Take(access.get(), raw, length);
        EXPECT_EQ(reply != nullptr, c.answered);
        EXPECT_EQ(server.Requests().size(), c.answered ? 1u : 0u) << "nothing is sent before the host is proved";
    }
    SetNetworkAccessCaFile(nullptr);
}

// With no CA file set, the client falls back to its default trust. That trust must refuse a
// certificate from a CA made just now, before any request goes out.
TEST(NetworkAccessTls, SystemStoreDoesNotTrustATestCa)
{
    CTestIdentity ca = MakeTestCa("unknown CA");
    CTestHttpsServer server(MakeTestServerCert(ca, "IP:127.0.0.1"));
    std::unique_ptr<INetworkAccess, AccessReleaser> access(CreateNetworkAccess());
    tagNetConnInfo connection = Connection(kLoopback, server.Port());
    int length = 0;
    EXPECT_EQ(access->Get(&connection, "/", &length, nullptr, 5000), nullptr);
    EXPECT_TRUE(server.Requests().empty());
}

}  // namespace
