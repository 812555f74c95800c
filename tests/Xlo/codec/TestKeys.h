// RSA key pairs generated in the test, in the PEM forms the configuration
// keeps: a SubjectPublicKeyInfo public key and a PKCS #1 private key.
#pragma once

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>
#include <string>

struct TestKeyPair {
    std::string publicPem;
    std::string privatePem;
};

inline std::string BioText(BIO* bio)
{
    char* data = nullptr;
    long length = BIO_get_mem_data(bio, &data);
    return std::string(data, static_cast<size_t>(length));
}

inline TestKeyPair MakeTestKeyPair(unsigned bits)
{
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_RSA_gen(bits), &EVP_PKEY_free);
    std::unique_ptr<BIO, decltype(&BIO_free)> pub(BIO_new(BIO_s_mem()), &BIO_free);
    std::unique_ptr<BIO, decltype(&BIO_free)> priv(BIO_new(BIO_s_mem()), &BIO_free);
    if (!key || !pub || !priv) return TestKeyPair();
    PEM_write_bio_PUBKEY(pub.get(), key.get());
    PEM_write_bio_PrivateKey_traditional(priv.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    return TestKeyPair{BioText(pub.get()), BioText(priv.get())};
}

// One 2048-bit pair for the whole program: generating keys is slow.
inline const TestKeyPair& TestKeys2048()
{
    static const TestKeyPair keys = MakeTestKeyPair(2048);
    return keys;
}
