// Sealing: the signature chain over body, client time and application key,
// and data that only the matching private key opens.
#include "CSealing.h"

#include <gtest/gtest.h>

#include "../codec/TestKeys.h"
#include "../config/ConfigFixture.h"
#include "Md5Hex.h"

namespace {

using namespace xlo;

// Hex MD5 over the whole string, NULs included, since the length is passed explicitly.
std::string Md5(const std::string& text) { return md5hex(text.data(), static_cast<long>(text.size()), false); }

TEST(CSealingTest, SealedBodyOpensWithThePrivateKeyAndItsSignatureChainRecomputes)
{
    CTestConfig fixture;
    fixture.config.SetPublicKeyPem(TestKeys2048().publicPem);
    fixture.config.SetApplyKey("app", "secret-key");
    const std::string body(600, 'b');  // three RSA blocks
    std::optional<tagSealed> sealed = CSealing::Seal(body, "1700000000000", fixture.config);
    ASSERT_TRUE(sealed);
    // The signature is a chain: MD5(clientTime + MD5(MD5(body) + key)).
    EXPECT_EQ(sealed->signature, Md5("1700000000000" + Md5(Md5(body) + "secret-key")));
    EXPECT_NE(sealed->data.find("%0D%0A"), std::string::npos) << "Base64 lines end in CR LF, URL-encoded";
    const std::string& data = sealed->data;
    // Only the private key matching the configured public key opens the data, and it gives back
    // all 600 bytes.
    EXPECT_EQ(CSealing::OpenData(TestKeys2048().privatePem, data.data(), static_cast<long>(data.size())), body);
}

TEST(CSealingTest, SignatureChangesWithClientTimeAndKeyAndAnEmptyKeyDigestsTheFirstDigestAlone)
{
    const std::string base = CSealing::Signature("{}", "1000", "k");
    EXPECT_NE(CSealing::Signature("{}", "2000", "k"), base);
    EXPECT_NE(CSealing::Signature("{}", "1000", "other"), base);
    // With an empty key, the concatenation adds nothing, so the middle step digests MD5(body)
    // alone.
    EXPECT_EQ(CSealing::Signature("{}", "1000", ""), Md5("1000" + Md5(Md5("{}"))));
}

// Seal must return nothing both with no key and with a PEM frame whose contents are not a key.
TEST(CSealingTest, NothingIsSealedWithoutAUsablePublicKey)
{
    struct Case {
        const char* why;
        std::string key;
    };
    const Case cases[] = {
        {"no key set", ""},
        {"a key that is not PEM", "-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        CTestConfig fixture;
        fixture.config.SetPublicKeyPem(c.key);
        EXPECT_FALSE(CSealing::Seal("{}", "1000", fixture.config));
    }
}

TEST(CSealingTest, DamagedSealedTextDoesNotOpen)
{
    const std::string sealed = CSealing::SealData(TestKeys2048().publicPem, "hello", 5);
    ASSERT_FALSE(sealed.empty());
    std::string damaged = sealed;
    // Toggling between 'A' and 'B' at index 10 always changes the character.
    damaged[10] = damaged[10] == 'A' ? 'B' : 'A';
    const std::string& key = TestKeys2048().privatePem;
    EXPECT_EQ(CSealing::OpenData(key, sealed.data(), static_cast<long>(sealed.size())), "hello");
    EXPECT_EQ(CSealing::OpenData(key, damaged.data(), static_cast<long>(damaged.size())), "");
    // A truncated input, here only 20 bytes, opens to "", as does damaged text.
    EXPECT_EQ(CSealing::OpenData(key, sealed.data(), 20), "") << "cut short";
    // A null input with zero length also gives "".
    EXPECT_EQ(CSealing::OpenData(key, nullptr, 0), "");
}

}  // namespace
