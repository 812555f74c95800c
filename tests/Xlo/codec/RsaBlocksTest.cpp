#include "RsaBlocks.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "TestKeys.h"

using namespace xlo;

namespace {

std::string Bytes(size_t count)
{
    std::string bytes(count, '\0');
    for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<char>(i * 13 + 7);
    return bytes;
}

std::string Encrypt(const std::string& bytes)
{
    return RsaEncrypt(TestKeys2048().publicPem, bytes.data(), static_cast<long>(bytes.size()));
}

std::string Decrypt(const std::string& bytes)
{
    return RsaDecrypt(TestKeys2048().privatePem, bytes.data(), static_cast<long>(bytes.size()));
}

TEST(RsaBlocksTest, BlocksOfKeySizeLessElevenRoundTrip)
{
    ASSERT_NE(TestKeys2048().privatePem.find("BEGIN RSA PRIVATE KEY"), std::string::npos);
    struct Case {
        const char* why;
        size_t plainBytes;
        size_t sealedBytes;
    };
    const Case cases[] = {
        {"one byte", 1, 256},
        {"one full block", 245, 256},
        {"one byte into the second block", 246, 512},
        {"300 bytes: 245 and 55", 300, 512},
        {"three blocks", 700, 768},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const std::string plain = Bytes(c.plainBytes);
        const std::string sealed = Encrypt(plain);
        EXPECT_EQ(sealed.size(), c.sealedBytes);
        EXPECT_EQ(Decrypt(sealed), plain);
    }
}

TEST(RsaBlocksTest, OtherKeySizesSetTheBlockSize)
{
    const TestKeyPair keys = MakeTestKeyPair(1024);
    const std::string plain = Bytes(200);  // 117 + 83
    const std::string sealed = RsaEncrypt(keys.publicPem, plain.data(), static_cast<long>(plain.size()));
    EXPECT_EQ(sealed.size(), 256u);
    EXPECT_EQ(RsaDecrypt(keys.privatePem, sealed.data(), static_cast<long>(sealed.size())), plain);
}

TEST(RsaBlocksTest, AFailingBlockFailsTheWholeCall)
{
    std::string sealed = Encrypt(Bytes(300));
    ASSERT_EQ(sealed.size(), 512u);
    struct Case {
        const char* why;
        std::string sealed;
    };
    // A block of 0xFF bytes is larger than any 2048-bit modulus.
    const Case cases[] = {
        {"second block cannot be opened", sealed.substr(0, 256) + std::string(256, '\xff')},
        {"input is not whole blocks", sealed.substr(0, 300)},
        {"first block cannot be opened", std::string(256, '\xff') + sealed.substr(256)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(Decrypt(c.sealed), "");
    }
}

TEST(RsaBlocksTest, UnusableKeysOrInputGiveEmptyResult)
{
    const std::string plain = Bytes(10);
    const long length = static_cast<long>(plain.size());
    struct Case {
        const char* why;
        std::string pem;
    };
    const Case cases[] = {
        {"empty key", ""},
        {"not PEM", "-----BEGIN PUBLIC KEY-----\nnot a key\n-----END PUBLIC KEY-----\n"},
        {"cut short", TestKeys2048().publicPem.substr(0, 200)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(RsaEncrypt(c.pem, plain.data(), length), "");
        EXPECT_EQ(RsaDecrypt(c.pem, plain.data(), length), "");
    }
    EXPECT_EQ(RsaEncrypt(TestKeys2048().publicPem, nullptr, 5), "");
    EXPECT_EQ(RsaEncrypt(TestKeys2048().publicPem, plain.data(), 0), "");
    EXPECT_EQ(RsaDecrypt(TestKeys2048().privatePem, nullptr, 256), "");
    // Each operation reads only its own kind of key.
    EXPECT_EQ(RsaEncrypt(TestKeys2048().privatePem, plain.data(), length), "");
    EXPECT_EQ(RsaDecrypt(TestKeys2048().publicPem, Encrypt(plain).data(), 256), "");
}

TEST(RsaBlocksTest, AnEncryptedPrivateKeyFailsWithoutAskingForAPassPhrase)
{
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_RSA_gen(1024), &EVP_PKEY_free);
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
    ASSERT_TRUE(key && bio);
    static const char kPhrase[] = "phrase";
    PEM_write_bio_PrivateKey_traditional(bio.get(), key.get(), EVP_aes_128_cbc(),
                                         reinterpret_cast<const unsigned char*>(kPhrase), 6, nullptr, nullptr);
    const std::string sealed(128, '\x01');
    EXPECT_EQ(RsaDecrypt(BioText(bio.get()), sealed.data(), 128), "");
}

}  // namespace
