/*
 * Computes MD5 through OpenSSL's EVP digest interface, either from a buffer or by reading a file
 * in 4096-byte blocks, and writes the digest as two hexadecimal digits per byte. Both paths end in
 * Finish, and the unique_ptr frees the context on every return.
 */
#include "Md5Hex.h"

#include <openssl/evp.h>

#include <memory>

namespace xlo {

namespace {

using DigestContext = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

std::string HexText(const unsigned char* digest, unsigned int size, bool upperCase)
{
    const char* digits = upperCase ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < size; ++i) {
        // The high nibble comes first: a byte 0x3C gives "3c", or "3C" with upperCase.
        text += digits[digest[i] >> 4];
        text += digits[digest[i] & 15];
    }
    return text;
}

std::string Finish(EVP_MD_CTX* context, bool upperCase)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_DigestFinal_ex(context, digest, &size) != 1) return std::string();
    return HexText(digest, size, upperCase);
}

}  // namespace

std::string md5hex(const void* data, long length, bool upperCase)
{
    if (data == nullptr || length <= 0) return std::string();
    DigestContext context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!context || EVP_DigestInit_ex(context.get(), EVP_md5(), nullptr) != 1 ||
        EVP_DigestUpdate(context.get(), data, static_cast<size_t>(length)) != 1) {
        return std::string();
    }
    return Finish(context.get(), upperCase);
}

std::string md5hex_file(FILE* file, bool upperCase)
{
    // The size is found by seeking to the end, so the file must be seekable. Reading then starts
    // from the beginning, whatever the file's position was.
    if (file == nullptr || fseeko(file, 0, SEEK_END) != 0) return std::string();
    const off_t size = ftello(file);
    if (size <= 0 || fseeko(file, 0, SEEK_SET) != 0) return std::string();
    DigestContext context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!context || EVP_DigestInit_ex(context.get(), EVP_md5(), nullptr) != 1) return std::string();
    unsigned char block[4096];
    off_t done = 0;
    while (done < size) {
        size_t want =
            size - done < static_cast<off_t>(sizeof(block)) ? static_cast<size_t>(size - done) : sizeof(block);
        size_t got = fread(block, 1, want, file);
        // End of file or a read error before the measured size is reached gives "". A read that
        // returns fewer bytes than asked simply continues with the next block.
        if (got == 0 || EVP_DigestUpdate(context.get(), block, got) != 1) return std::string();
        done += static_cast<off_t>(got);
    }
    return Finish(context.get(), upperCase);
}

}  // namespace xlo
