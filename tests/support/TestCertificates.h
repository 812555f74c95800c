// Certificates made in the test: a certificate authority and server
// certificates it signs, each for the names given, with keys that live only
// in memory. Nothing here is ever written to the tree.
#pragma once

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <stdexcept>
#include <string>

// These deleters let unique_ptr free keys and certificates with OpenSSL's own free calls, so an
// identity releases both when it goes.
struct EvpKeyDeleter {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct X509Deleter {
    void operator()(X509* cert) const { X509_free(cert); }
};
using TestKey = std::unique_ptr<EVP_PKEY, EvpKeyDeleter>;
using TestCert = std::unique_ptr<X509, X509Deleter>;

// A key and the certificate for it; the unique_ptr members make it movable but not copyable.
struct CTestIdentity {
    TestKey key;
    TestCert cert;

    // Writes the certificate in PEM form to a memory BIO and copies the BIO's bytes out before the
    // BIO is freed.
    std::string CertPem() const
    {
        std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
        PEM_write_bio_X509(bio.get(), cert.get());
        char* data = nullptr;
        long n = BIO_get_mem_data(bio.get(), &data);
        return std::string(data, static_cast<size_t>(n));
    }
};

namespace testcert {

inline void Require(bool ok, const char* what)
{
    if (!ok) throw std::runtime_error(std::string("test certificate: ") + what);
}

// Builds one extension from its text form, with issuer and subject set in the context so that
// values such as "hash" can be worked out from them, and appends it to cert; text OpenSSL cannot
// parse throws.
inline void AddExtension(X509* cert, X509* issuer, int nid, const char* value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    Require(extension != nullptr, "extension");
    X509_add_ext(cert, extension, -1);
    X509_EXTENSION_free(extension);
}

// issuer null: self-signed.
inline CTestIdentity Make(const std::string& commonName, const CTestIdentity* issuer, const std::string& altNames)
{
    CTestIdentity made;
    made.key.reset(EVP_EC_gen("P-256"));
    Require(made.key != nullptr, "key");
    made.cert.reset(X509_new());
    X509* cert = made.cert.get();
    // Version value 2 means X.509 v3, which the extensions added below need.
    X509_set_version(cert, 2);
    // Serials count up across every certificate made in the process, so an authority and the
    // server certificates it signs never share one.
    static long serial = 1;
    ASN1_INTEGER_set(X509_get_serialNumber(cert), serial++);
    // Valid from an hour ago until a day ahead, so small clock differences do not make a fresh
    // certificate not yet valid.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
    X509_set_pubkey(cert, made.key.get());
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName.c_str()), -1,
                               -1, 0);
    // With no issuer the certificate names itself as issuer; otherwise it takes the authority's
    // subject name, which is what chain building matches.
    X509* issuerCert = issuer ? issuer->cert.get() : cert;
    X509_set_issuer_name(cert, X509_get_subject_name(issuerCert));
    if (issuer == nullptr) {
        AddExtension(cert, issuerCert, NID_basic_constraints, "critical,CA:TRUE");
        AddExtension(cert, issuerCert, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        AddExtension(cert, issuerCert, NID_basic_constraints, "critical,CA:FALSE");
        AddExtension(cert, issuerCert, NID_ext_key_usage, "serverAuth");
        AddExtension(cert, issuerCert, NID_subject_alt_name, altNames.c_str());
    }
    AddExtension(cert, issuerCert, NID_subject_key_identifier, "hash");
    // The authority's key signs a server certificate; an authority signs itself with its own key.
    EVP_PKEY* signer = issuer ? issuer->key.get() : made.key.get();
    Require(X509_sign(cert, signer, EVP_sha256()) > 0, "signature");
    return made;
}

}  // namespace testcert

inline CTestIdentity MakeTestCa(const std::string& commonName) { return testcert::Make(commonName, nullptr, ""); }

// altNames as OpenSSL writes them: "IP:127.0.0.1,DNS:localhost".
inline CTestIdentity MakeTestServerCert(const CTestIdentity& ca, const std::string& altNames)
{
    return testcert::Make("tolvarec test server", &ca, altNames);
}
