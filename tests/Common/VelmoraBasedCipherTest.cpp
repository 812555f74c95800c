// The hexadecimal AES-256-CBC text of the services client's settings file,
// cross-checked with the openssl command.
#include "VelmoraBasedCipher.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <string>

#include "TestFolder.h"

namespace {

// Passed as the key text with a key length of 0, so the whole string is used.
const char kAppCode[] = "test-app-code";

std::string Encode(const std::string& plain, const char* key = kAppCode)
{
    // The size is cast to int because the cipher takes int lengths.
    return VelmoraBased::velmora_encode(plain.data(), static_cast<int>(plain.size()), key, 0);
}

std::string Decode(const std::string& hex, const char* key = kAppCode)
{
    return VelmoraBased::velmora_decode(hex.data(), static_cast<int>(hex.size()), key, 0);
}

// Lower-case hex, two digits per byte; reading bytes as unsigned char keeps values above 0x7F from
// being sign-extended.
std::string HexOf(const std::string& bytes)
{
    std::string hex;
    char pair[3];
    for (unsigned char c : bytes) {
        std::snprintf(pair, sizeof(pair), "%02x", c);
        hex += pair;
    }
    return hex;
}

// Runs a shell command and returns its standard output, or the empty string if popen fails, which
// then fails the comparison that uses it.
std::string Run(const std::string& command)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    char buffer[256];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0) out.append(buffer, n);
    pclose(pipe);
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
}

// The key text's MD5 in lower-case hex: 32 characters of key, the first 16 the vector.
std::string OpensslEncrypt(const CTestFolder& folder, const std::string& plain, const std::string& keyText)
{
    std::string digest = Run("printf '%s' '" + keyText + "' | md5sum | cut -c1-32");
    std::string input = folder.Write("plain.bin", plain);
    // openssl -K and -iv take hex, so each digest character is turned into its byte value: 32
    // characters give a 32-byte key and the first 16 give the 16-byte vector. od and tr produce
    // one unbroken line of lower-case hex to compare with Encode.
    return Run("openssl enc -aes-256-cbc -K " + HexOf(digest) + " -iv " + HexOf(digest.substr(0, 16)) + " -in " +
               input + " | od -An -v -tx1 | tr -d ' \\n'");
}

TEST(VelmoraCipherTest, RoundTripAndOpensslAgree)
{
    CTestFolder folder;
    struct Case {
        const char* why;
        std::string plain;
    } cases[] = {
        {"three letters pad to one block", "abc"},
        {"a full block gets a whole padding block", std::string(16, 'x')},
        {"a host name", "services.example.test"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        std::string hex = Encode(c.plain);
        // PKCS padding always adds at least one byte, so 3 bytes give one block (32 hex digits),
        // 16 bytes give two, and the 21-byte host name gives two.
        EXPECT_EQ((c.plain.size() / 16 + 1) * 32, hex.size());
        EXPECT_EQ(c.plain, Decode(hex));
        EXPECT_EQ(hex, OpensslEncrypt(folder, c.plain, kAppCode));
    }
}

TEST(VelmoraCipherTest, MalformedInput)
{
    std::string hex = Encode("abc");
    std::string upper = hex;
    // Upper-cased hex must decode the same as lower-case.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    struct Case {
        const char* why;
        std::string text;
        const char* key;
        std::string expected;
    } cases[] = {
        {"upper-case digits read alike", upper, kAppCode, "abc"},
        {"an odd last digit is ignored", hex + "7", kAppCode, "abc"},
        {"a byte count that is not a multiple of 16", hex.substr(0, 30), kAppCode, ""},
        {"an empty text", "", kAppCode, ""},
        {"a null key", hex, nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // A length that is not a whole number of 16-byte blocks (30 digits are 15 bytes), an empty
        // text and a null key all give the empty string.
        EXPECT_EQ(c.expected, VelmoraBased::velmora_decode(c.text.data(), static_cast<int>(c.text.size()), c.key, 0));
    }
    EXPECT_EQ("", VelmoraBased::velmora_decode(nullptr, 32, kAppCode, 0));
    EXPECT_EQ("", VelmoraBased::velmora_encode("", 0, kAppCode, 0));
    // A different key must not give back the plain text.
    EXPECT_NE("abc", Decode(hex, "another-code"));
    // A key length of 13 uses only the first 13 characters, which are exactly kAppCode, so the
    // result matches Encode with key length 0.
    EXPECT_EQ(Encode("abc"), VelmoraBased::velmora_encode("abc", 3, "test-app-code-and-more", 13));
}

}  // namespace
