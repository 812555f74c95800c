/*
 * Seals a body as an MD5 signature chain plus RSA-encrypted, Base64, URL-encoded data, and opens a
 * sealed text by reversing those stages. The signature covers the plain body, not the sealed data.
 */
#include "CSealing.h"

#include "Base64.h"
#include "Md5Hex.h"
#include "RsaBlocks.h"
#include "UrlCodec.h"
#include "xloConfig.h"

namespace xlo {

namespace {

std::string Md5Text(const std::string& text) { return md5hex(text.data(), static_cast<long>(text.size()), false); }

}  // namespace

std::string CSealing::Signature(const std::string& body, const std::string& clientTime,
                                const std::string& applicationKey)
{
    // For body B, key K and time T, the signature is md5(T + md5(md5(B) + K)). The body is hashed
    // before the key is mixed in.
    const std::string second = Md5Text(Md5Text(body) + applicationKey);
    return Md5Text(clientTime + second);
}

std::string CSealing::SealData(const std::string& publicKeyPem, const void* data, long length)
{
    const std::string cipher = RsaEncrypt(publicKeyPem, data, length);
    // A failed encryption stops here, so no partly sealed text is encoded.
    if (cipher.empty()) return std::string();
    const std::string text = Base64Encode(cipher.data(), static_cast<long>(cipher.size()), false);
    return UrlEncode(text.data(), static_cast<long>(text.size()));
}

std::string CSealing::OpenData(const std::string& privateKeyPem, const char* text, long length)
{
    // Each stage that gives nothing ends the open with "", so garbage never reaches the RSA step.
    const std::string decoded = UrlDecode(text, length);
    if (decoded.empty()) return std::string();
    const std::string cipher = Base64Decode(decoded.data(), static_cast<long>(decoded.size()));
    if (cipher.empty()) return std::string();
    return RsaDecrypt(privateKeyPem, cipher.data(), static_cast<long>(cipher.size()));
}

std::optional<tagSealed> CSealing::Seal(const std::string& body, const std::string& clientTime, const xloConfig& config)
{
    const std::string publicKey = config.GetPublicKeyPem();
    // Without a public key nothing is sealed, and the caller sends nothing.
    if (publicKey.empty()) return std::nullopt;
    tagSealed sealed;
    sealed.data = SealData(publicKey, body.data(), static_cast<long>(body.size()));
    if (sealed.data.empty()) return std::nullopt;
    // The signature is computed only once encryption has succeeded.
    sealed.signature = Signature(body, clientTime, config.GetApplicationKey());
    return sealed;
}

}  // namespace xlo
