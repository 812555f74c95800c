/*
 * Runs RSA with PKCS #1 v1.5 padding over data of any length through OpenSSL's EVP interface.
 * ReadKey parses the PEM text and keeps only an RSA key. MakeContext prepares an encrypt or
 * decrypt context with that padding, and RunBlocks feeds the input through it block by block and
 * joins the outputs. RsaEncrypt and RsaDecrypt only choose the key kind.
 */
#include "RsaBlocks.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace xlo {

namespace {

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using KeyContext = std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)>;

// PKCS #1 v1.5 padding takes 11 bytes of every block.
constexpr size_t kPaddingBytes = 11;

enum class eKeyKind { Public, Private };

// Keys come from settings as plain PEM; an encrypted key must fail here
// rather than make the library ask a terminal for a pass phrase.
int NoPassPhrase(char*, int, int, void*) { return -1; }

Key ReadKey(const std::string& pem, eKeyKind kind)
{
    Key key(nullptr, &EVP_PKEY_free);
    // BIO_new_mem_buf takes an int length, so a text longer than INT32_MAX is refused rather than
    // cut short.
    if (pem.empty() || pem.size() > INT32_MAX) return key;
    std::unique_ptr<BIO, decltype(&BIO_free_all)> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())),
                                                      &BIO_free_all);
    if (!bio) return key;
    key.reset(kind == eKeyKind::Public ? PEM_read_bio_PUBKEY(bio.get(), nullptr, NoPassPhrase, nullptr)
                                       : PEM_read_bio_PrivateKey(bio.get(), nullptr, NoPassPhrase, nullptr));
    // A readable key of another type is dropped, so only RSA keys reach the padding step.
    if (key && EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_RSA) key.reset();
    return key;
}

KeyContext MakeContext(EVP_PKEY* key, eKeyKind kind)
{
    KeyContext context(EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr), &EVP_PKEY_CTX_free);
    if (!context) return context;
    int ready = kind == eKeyKind::Public ? EVP_PKEY_encrypt_init(context.get()) : EVP_PKEY_decrypt_init(context.get());
    // A failure of either the init or the padding setting gives a null context, which RunBlocks
    // turns into "".
    if (ready != 1 || EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_PKCS1_PADDING) != 1) context.reset();
    return context;
}

// Runs every block through the key; any failing block fails the whole call.
std::string RunBlocks(const std::string& pem, eKeyKind kind, const void* data, long length)
{
    if (data == nullptr || length <= 0) return std::string();
    Key key = ReadKey(pem, kind);
    if (!key) return std::string();
    KeyContext context = MakeContext(key.get(), kind);
    const int keyBytes = EVP_PKEY_get_size(key.get());
    if (!context || keyBytes <= static_cast<int>(kPaddingBytes)) return std::string();
    // For example, a 2048-bit key is 256 bytes. Encryption reads 245-byte blocks and writes 256
    // bytes for each, so 500 bytes become three blocks and 768 bytes. Decryption reads 256-byte
    // blocks.
    const size_t blockBytes = kind == eKeyKind::Public ? keyBytes - kPaddingBytes : static_cast<size_t>(keyBytes);
    const auto* in = static_cast<const uint8_t*>(data);
    const size_t total = static_cast<size_t>(length);
    // Ciphertext must consist of whole key-size blocks, as encryption writes them.
    if (kind == eKeyKind::Private && total % blockBytes != 0) return std::string();
    std::string result;
    std::vector<uint8_t> out(static_cast<size_t>(keyBytes));
    for (size_t done = 0; done < total; done += blockBytes) {
        const size_t inBytes = total - done < blockBytes ? total - done : blockBytes;
        // outBytes is reset to the buffer's capacity before every call because each call
        // overwrites it with the number of bytes written.
        size_t outBytes = out.size();
        int ok = kind == eKeyKind::Public ? EVP_PKEY_encrypt(context.get(), out.data(), &outBytes, in + done, inBytes)
                                          : EVP_PKEY_decrypt(context.get(), out.data(), &outBytes, in + done, inBytes);
        if (ok != 1) return std::string();
        result.append(reinterpret_cast<const char*>(out.data()), outBytes);
    }
    return result;
}

}  // namespace

std::string RsaEncrypt(const std::string& publicKeyPem, const void* data, long length)
{
    return RunBlocks(publicKeyPem, eKeyKind::Public, data, length);
}

std::string RsaDecrypt(const std::string& privateKeyPem, const void* data, long length)
{
    return RunBlocks(privateKeyPem, eKeyKind::Private, data, length);
}

}  // namespace xlo
