#include "PemKey.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "RsaBlocks.h"
#include "TestKeys.h"

using namespace xlo;

namespace {

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Lengths of the lines between the marker lines.
std::vector<size_t> BodyLineLengths(const std::string& pem)
{
    std::vector<std::string> lines = Lines(pem);
    std::vector<size_t> lengths;
    for (size_t i = 1; i + 1 < lines.size(); ++i) lengths.push_back(lines[i].size());
    return lengths;
}

// The one-line Base64 text that settings keep: the PEM body without markers.
std::string OneLine(const std::string& pem)
{
    std::string text;
    for (const std::string& line : Lines(pem)) {
        if (line.compare(0, 5, "-----") != 0) text += line;
    }
    return text;
}

std::vector<size_t> Repeat(size_t count, size_t value, size_t last)
{
    std::vector<size_t> lengths(count, value);
    if (last != 0) lengths.push_back(last);
    return lengths;
}

TEST(PemKeyTest, LinesOf64Characters)
{
    struct Case {
        const char* why;
        size_t keyChars;
        std::vector<size_t> lines;
    };
    const Case cases[] = {
        {"2048-bit public key", 392, Repeat(6, 64, 8)},
        {"2048-bit private key", 1588, Repeat(24, 64, 52)},
        {"exactly one line", 64, Repeat(1, 64, 0)},
        {"one character past two lines", 129, Repeat(2, 64, 1)},
        {"no line runs past 64 in a long text", 1610, Repeat(25, 64, 10)},
        {"short text", 10, Repeat(0, 0, 10)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(BodyLineLengths(PemWrap(std::string(c.keyChars, 'A'), ePemKeyKind::Public)), c.lines);
    }
}

TEST(PemKeyTest, MarkerLinesByKind)
{
    EXPECT_EQ(PemWrap("QUJD", ePemKeyKind::Public), "-----BEGIN PUBLIC KEY-----\nQUJD\n-----END PUBLIC KEY-----\n");
    EXPECT_EQ(PemWrap("QUJD", ePemKeyKind::Private),
              "-----BEGIN RSA PRIVATE KEY-----\nQUJD\n-----END RSA PRIVATE KEY-----\n");
}

TEST(PemKeyTest, AlreadyWrappedTextComesOutTheSame)
{
    const std::string once = PemWrap(std::string(300, 'B'), ePemKeyKind::Public);
    std::string body = once.substr(once.find('\n') + 1);
    body = body.substr(0, body.find("-----"));
    EXPECT_EQ(PemWrap(body, ePemKeyKind::Public), once);
}

TEST(PemKeyTest, WrappedKeysFromSettingsTextWorkWithTheCipher)
{
    const std::string publicPem = PemWrap(OneLine(TestKeys2048().publicPem), ePemKeyKind::Public);
    const std::string privatePem = PemWrap(OneLine(TestKeys2048().privatePem), ePemKeyKind::Private);
    EXPECT_EQ(publicPem, TestKeys2048().publicPem);
    EXPECT_EQ(privatePem, TestKeys2048().privatePem);
    const std::string plain = "client_time=1700000000";
    const std::string sealed = RsaEncrypt(publicPem, plain.data(), static_cast<long>(plain.size()));
    EXPECT_EQ(RsaDecrypt(privatePem, sealed.data(), static_cast<long>(sealed.size())), plain);
}

}  // namespace
