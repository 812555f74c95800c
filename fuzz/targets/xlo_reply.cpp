// The input as a sealed text from the server, opened with a client key made
// once per process.
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>
#include <string>

#include "CSealing.h"

namespace {

// A small key: opening costs one private-key operation per block.
const std::string& PrivateKeyPem()
{
    static const std::string pem = [] {
        std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_RSA_gen(1024), &EVP_PKEY_free);
        std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
        if (!key || !bio) return std::string();
        PEM_write_bio_PrivateKey_traditional(bio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr);
        char* text = nullptr;
        const long length = BIO_get_mem_data(bio.get(), &text);
        return std::string(text, static_cast<size_t>(length));
    }();
    return pem;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    xlo::CSealing::OpenData(PrivateKeyPem(), reinterpret_cast<const char*>(data), static_cast<long>(size));
    return 0;
}
