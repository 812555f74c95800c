/*
 * Tests the request-text helpers. ParseHttpRequest splits a text into method, target, header lines
 * and body, and refuses any text that could be read as a different request. SplitHeaderLines turns
 * a block of CR LF lines into single lines, and JoinRequestTarget joins a version and a path.
 * BuildPostText's output must parse back, with Host, Content-Type and Content-Length added around
 * the caller's lines.
 */
#include "skiff/HttpRequestText.h"

#include <gtest/gtest.h>

#include <string>

using skiff::ParseHttpRequest;
using skiff::SplitHeaderLines;
using skiff::tagHttpRequest;

namespace {

// Passes the size explicitly so bytes after an embedded NUL still count.
std::optional<tagHttpRequest> Parse(const std::string& text) { return ParseHttpRequest(text.data(), text.size()); }

TEST(HttpRequestText, SplitsRequestLineHeadersAndBody)
{
    // The body holds a CR LF, but only the first blank line ends the headers, so the remaining 5
    // bytes "ab\r\nc" are the body, matching Content-Length 5.
    std::optional<tagHttpRequest> request =
        Parse("POST /v1/log?x=1 HTTP/1.1\r\nHost: a.example\r\nSdk-Version: 2\r\nContent-Length: 5\r\n\r\nab\r\nc");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->method, "POST");
    EXPECT_EQ(request->target, "/v1/log?x=1");
    EXPECT_EQ(request->headerLines,
              (std::vector<std::string>{"Host: a.example", "Sdk-Version: 2", "Content-Length: 5"}));
    EXPECT_EQ(request->body, "ab\r\nc");
}

TEST(HttpRequestText, BodyMayHoldZeroBytes)
{
    // sizeof counts the array's final NUL, so subtracting 1 keeps the inner zero byte and drops
    // only the terminator; the 3-byte body matches Content-Length 3.
    const char raw[] = "POST / HTTP/1.1\r\nContent-Length: 3\r\n\r\na\0b";
    std::string text(raw, sizeof(raw) - 1);
    std::optional<tagHttpRequest> request = Parse(text);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->body, std::string("a\0b", 3));
}

TEST(HttpRequestText, RefusesTextsThatCouldMeanAnotherRequest)
{
    struct Case {
        const char* why;
        std::string text;
    };
    // Each text is refused outright rather than repaired. This covers a bad line break, header
    // name, length, method, target or version. A chunked body is refused as well.
    const Case kCases[] = {
        {"no blank line after the headers", "POST / HTTP/1.1\r\nHost: a\r\n"},
        {"lone LF inside a header value", "POST / HTTP/1.1\r\nX-A: 1\nX-B: 2\r\n\r\n"},
        {"lone CR inside a header value", "POST / HTTP/1.1\r\nX-A: 1\rX-B: 2\r\n\r\n"},
        {"header line without a colon", "POST / HTTP/1.1\r\nnot a header\r\n\r\n"},
        {"header name with a space", "POST / HTTP/1.1\r\nX A: 1\r\n\r\n"},
        {"empty header name", "POST / HTTP/1.1\r\n: 1\r\n\r\n"},
        {"chunked request body", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n"},
        {"declared length shorter than the body", "POST / HTTP/1.1\r\nContent-Length: 1\r\n\r\nab"},
        {"declared length longer than the body", "POST / HTTP/1.1\r\nContent-Length: 9\r\n\r\nab"},
        {"declared length not a number", "POST / HTTP/1.1\r\nContent-Length: -2\r\n\r\nab"},
        {"method other than GET and POST", "PUT / HTTP/1.1\r\n\r\n"},
        {"absolute target", "POST http://a/ HTTP/1.1\r\n\r\n"},
        {"space inside the target", "POST /a b HTTP/1.1\r\n\r\n"},
        {"unknown protocol version", "POST / HTTP/2\r\n\r\n"},
        {"request line only a word", "POST\r\n\r\n"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        EXPECT_FALSE(Parse(c.text));
    }
}

TEST(HttpRequestText, HeaderLinesMustBeLinesOfNameAndValue)
{
    struct Case {
        const char* why;
        const char* text;
        std::optional<std::vector<std::string>> expected;
    };
    // A null pointer gives an empty list rather than a refusal, and a missing final CR LF is
    // allowed. Any lone CR or LF, or a blank line between headers, refuses the whole block.
    const Case kCases[] = {
        {"null gives no lines", nullptr, std::vector<std::string>{}},
        {"one line with its CR LF", "uc-appCode: 7\r\n", std::vector<std::string>{"uc-appCode: 7"}},
        {"last CR LF missing", "A: 1\r\nB: 2", std::vector<std::string>{"A: 1", "B: 2"}},
        {"value carrying a second line", "A: 1\nB: 2\r\n", std::nullopt},
        {"value carrying a CR", "A: 1\r", std::nullopt},
        {"blank line in the middle", "A: 1\r\n\r\nB: 2\r\n", std::nullopt},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(SplitHeaderLines(c.text), c.expected);
    }
}

TEST(HttpRequestText, TargetJoinsVersionAndPathWithOneSlash)
{
    struct Case {
        const char* why;
        const char* version;
        const char* path;
        const char* expected;
    };
    // Slashes around the version and path are trimmed and exactly one put between them. An empty
    // version leaves the path alone, and an empty path still ends in a slash.
    const Case kCases[] = {
        {"plain", "v1", "/user/info", "/v1/user/info"},
        {"slashes around both", "/v1/", "user/info", "/v1/user/info"},
        {"no version", "", "/user/info", "/user/info"},
        {"empty path", "v2", "", "/v2/"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(skiff::JoinRequestTarget(c.version, c.path), c.expected);
    }
}

TEST(HttpRequestText, BuiltPostParsesBack)
{
    std::string text = skiff::BuildPostText("h.example", "/v1/a", {"X-Key: 1"}, "application/json", "{\"a\":1}");
    std::optional<tagHttpRequest> request = Parse(text);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->target, "/v1/a");
    EXPECT_EQ(request->body, "{\"a\":1}");
    // Host comes first, then the caller's lines, then Content-Type and Content-Length, which is 7
    // for the 7-byte JSON body.
    EXPECT_EQ(request->headerLines, (std::vector<std::string>{"Host: h.example", "X-Key: 1",
                                                              "Content-Type: application/json", "Content-Length: 7"}));
}

}  // namespace
