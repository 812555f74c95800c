// The exported request functions through the shared library: a request text
// whose data field the private key opens, sealed blocks that round-trip,
// and null for what cannot be built.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "../codec/TestKeys.h"
#include "../support/KeyLines.h"
#include "../support/XloTestCodecs.h"
#include "TestFolder.h"
#include "xlo.h"

namespace {

class XloRequestExportsTest : public ::testing::Test {
protected:
    // Runs once before the suite and sets process-wide configuration: the application id and key,
    // the host and port, and both keys flattened by KeyLine. Every test relies on "reports.test"
    // being the configured host.
    static void SetUpTestSuite()
    {
        xloSetApplyKey("app-id", "app-key");
        xloSetHostInfo("reports.test", 443);
        xloSetPubCertificate(KeyLine(TestKeys2048().publicPem).c_str());
        xloSetPriCcertificate(KeyLine(TestKeys2048().privatePem).c_str());
    }
    // length is read after the call filled it in.
    static std::string Take(char* block, const int* length)
    {
        // A null block gives "" without reading *length, which failed calls leave untouched.
        // Otherwise exactly *length bytes are copied, NULs included, and the block is freed once
        // through xloDataFree.
        std::string bytes = block != nullptr ? std::string(block, static_cast<size_t>(*length)) : std::string();
        xloDataFree(block);
        return bytes;
    }
};

TEST_F(XloRequestExportsTest, RequestTextCarriesABodyThePrivateKeyOpens)
{
    CTestFolder folder;
    const std::string file = folder.Write("upload.zip", "zip bytes");
    const std::string body = "{\"a\": \"b c\"}";
    int length = 0;
    // The null host and prefix take the configured host and the "/v1" prefix, as the expected
    // request line shows.
    char* block = xloBuildHttpData("/report/install", body.data(), static_cast<int>(body.size()), &length, nullptr,
                                   nullptr, file.c_str());
    const std::string text = Take(block, &length);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.rfind("POST /v1/report/install HTTP/1.1\r\nHost: reports.test\r\n", 0), 0u);
    const size_t headEnd = text.find("\r\n\r\n");
    const std::string head = text.substr(0, headEnd + 2);
    // Content-Length must equal everything after the 4-byte blank line.
    EXPECT_EQ(HeaderValue(head, "Content-Length"), std::to_string(text.size() - headEnd - 4));
    const std::string type = HeaderValue(head, "Content-Type");
    tagFormParts parts = SplitForm(text.substr(headEnd + 4), type.substr(type.find("boundary=") + 9));
    EXPECT_EQ(parts.content["file"], "zip bytes");
    EXPECT_NE(access(file.c_str(), F_OK), 0) << "the file is consumed";
    const std::string& data = parts.content["data"];
    int openedLength = 0;
    // The data part, opened with the private key, gives back the exact JSON body, so data carries
    // the sealed body.
    EXPECT_EQ(Take(xloDecryptData(data.data(), static_cast<int>(data.size()), &openedLength), &openedLength), body);
}

TEST_F(XloRequestExportsTest, PrefixAndHostArguments)
{
    struct Case {
        const char* why;
        const char* host;
        const char* prefix;
        const char* start;
    };
    // Null and empty are separate cases. An empty prefix adds nothing, a null prefix gives "/v1",
    // an empty or null host keeps the configured one, and a non-empty host replaces it.
    const Case cases[] = {
        {"an empty prefix leaves the path alone", nullptr, "", "POST /p HTTP/1.1\r\nHost: reports.test\r\n"},
        {"an empty host takes the configured one", "", "/v2", "POST /v2/p HTTP/1.1\r\nHost: reports.test\r\n"},
        {"a host replaces it", "other.test", nullptr, "POST /v1/p HTTP/1.1\r\nHost: other.test\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        int length = 0;
        std::string text = Take(xloBuildHttpData("/p", "{}", 2, &length, c.host, c.prefix, nullptr), &length);
        EXPECT_EQ(text.rfind(c.start, 0), 0u) << text.substr(0, 60);
    }
}

TEST_F(XloRequestExportsTest, RefusedArgumentsGiveNull)
{
    // Preset to -7 so that any write on a failed call shows.
    int length = -7;
    // Refused in turn: an empty path, a null body, a zero body length, and a path with a line
    // break that would add a header.
    EXPECT_EQ(xloBuildHttpData("", "{}", 2, &length, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(xloBuildHttpData("/p", nullptr, 2, &length, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(xloBuildHttpData("/p", "{}", 0, &length, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(xloBuildHttpData("/p\r\nX: 1", "{}", 2, &length, nullptr, nullptr, nullptr), nullptr);
    // Encryption refuses a null input, and decryption refuses a zero length.
    EXPECT_EQ(xloEncryptData(nullptr, 3, &length), nullptr);
    EXPECT_EQ(xloDecryptData("abc", 0, &length), nullptr);
    EXPECT_EQ(length, -7) << "untouched on failure";
    xloDataFree(nullptr);
}

TEST_F(XloRequestExportsTest, SealedBlocksRoundTripAndDamagedOnesDoNotOpen)
{
    const std::string plain(300, 'p');  // two RSA blocks
    int length = 0;
    const std::string sealed = Take(xloEncryptData(plain.data(), static_cast<int>(plain.size()), &length), &length);
    ASSERT_FALSE(sealed.empty());
    // The sealed text carries URL-encoded CR LF line ends.
    EXPECT_NE(sealed.find("%0D%0A"), std::string::npos);
    EXPECT_EQ(Take(xloDecryptData(sealed.data(), static_cast<int>(sealed.size()), &length), &length), plain);
    std::string damaged = sealed;
    // Toggling between 'Q' and 'R' changes the character whatever it was, so the damaged copy
    // always differs from the sealed one.
    damaged[400] = damaged[400] == 'Q' ? 'R' : 'Q';
    EXPECT_EQ(xloDecryptData(damaged.data(), static_cast<int>(damaged.size()), &length), nullptr);
}

}  // namespace
