// Seals a body for the maker's servers: a signature chain of MD5 digests over
// the body, the client time and the application key, and the body encrypted
// with the server's public key in RSA blocks, Base64 with line breaks,
// URL-encoded. Opening is the reverse with the client's private key.
#pragma once

#include <optional>
#include <string>

namespace xlo {

class xloConfig;

struct tagSealed {
    std::string signature;
    std::string data;
};

class CSealing {
public:
    // md5(clientTime + md5(md5(body) + applicationKey)), lower-case hex.
    static std::string Signature(const std::string& body, const std::string& clientTime,
                                 const std::string& applicationKey);
    // The encrypted text of data; "" when the key cannot seal it.
    static std::string SealData(const std::string& publicKeyPem, const void* data, long length);
    // The bytes a sealed text holds; "" when the text does not open whole.
    static std::string OpenData(const std::string& privateKeyPem, const char* text, long length);
    // Nothing when no public key is set or the body cannot be sealed: an
    // unsealed body must never leave the machine.
    static std::optional<tagSealed> Seal(const std::string& body, const std::string& clientTime,
                                         const xloConfig& config);
};

}  // namespace xlo
