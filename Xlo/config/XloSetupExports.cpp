// The exported set-up functions over the process's configuration. None lets
// an exception out: a configuration that cannot be made answers -2, a copy
// that runs out of memory keeps the old value and still answers 0.
#include <openssl/rand.h>

#include <cstring>
#include <new>

#include "PemKey.h"
#include "xlo.h"
#include "xloConfig.h"

namespace {

// Base64 key text shorter than this is rejected with -1 before any PEM is built.
constexpr size_t kMinKeyChars = 64;

// Runs change on the configuration, creating it first.
template <class Change>
int WithConfig(Change change)
{
    // Creation and the change have separate try blocks, and the change's own answer, 0 or -1 for a
    // bad argument, is returned as it is.
    xlo::xloConfig* config = nullptr;
    try {
        config = &xlo::xloConfig::Instance();
    } catch (...) {
        return -2;
    }
    try {
        return change(*config);
    } catch (const std::bad_alloc&) {
        return 0;
    } catch (...) {
        return -2;
    }
}

// A null pointer becomes "", which SetApplyKey and SetAppInfo treat as no change.
std::string TextOf(const char* text) { return text != nullptr ? std::string(text) : std::string(); }

int SetKey(const char* base64Key, xlo::ePemKeyKind kind)
{
    return WithConfig([&](xlo::xloConfig& config) {
        if (base64Key == nullptr || std::strlen(base64Key) < kMinKeyChars) return -1;
        // The same check and wrapping serve both keys; only the kind picks the PEM wrapping and
        // the field that is set.
        std::string pem = xlo::PemWrap(base64Key, kind);
        if (kind == xlo::ePemKeyKind::Public) {
            config.SetPublicKeyPem(pem);
        } else {
            config.SetPrivateKeyPem(pem);
        }
        return 0;
    });
}

}  // namespace

extern "C" {

// The result of RAND_bytes is not checked: this always answers 0.
int xloInitSSLRand(void)
{
    // Drawing once makes the generator seed itself before the first key use.
    unsigned char discard[16];
    RAND_bytes(discard, sizeof(discard));
    return 0;
}

int xloSetApplyKey(const char* applicationId, const char* applicationKey)
{
    return WithConfig([&](xlo::xloConfig& config) {
        config.SetApplyKey(TextOf(applicationId), TextOf(applicationKey));
        return 0;
    });
}

int xloSetAppInfo(const char* clientType, const char* packageName, const char* version)
{
    return WithConfig([&](xlo::xloConfig& config) {
        config.SetAppInfo(TextOf(clientType), TextOf(packageName), TextOf(version));
        return 0;
    });
}

int xloSetPubCertificate(const char* base64Key) { return SetKey(base64Key, xlo::ePemKeyKind::Public); }

int xloSetPriCcertificate(const char* base64Key) { return SetKey(base64Key, xlo::ePemKeyKind::Private); }

// The port is stored as decimal text, so 8080 becomes "8080"; any host other than null is
// accepted, "" included.
int xloSetHostInfo(const char* host, unsigned short port)
{
    return WithConfig([&](xlo::xloConfig& config) {
        if (host == nullptr) return -1;
        config.SetRequestHost(host, port);
        return 0;
    });
}

int xloSetSensorHostInfo(const char* host, unsigned short port)
{
    return WithConfig([&](xlo::xloConfig& config) {
        if (host == nullptr) return -1;
        config.SetAnalyticsHost(host, port);
        return 0;
    });
}

int xloSetSensorUrl(const char* path)
{
    return WithConfig([&](xlo::xloConfig& config) {
        if (path == nullptr) return -1;
        config.SetAnalyticsPath(path);
        return 0;
    });
}

int xloSetSensorDistinctID(const char* id)
{
    return WithConfig([&](xlo::xloConfig& config) {
        if (id == nullptr) return -1;
        config.SetDistinctId(id);
        return 0;
    });
}

// Only newId must be present: a null originalId reaches BindDistinctId as "" and falls back to the
// current distinct id or the machine id.
int xloBindDistinctID(const char* originalId, const char* newId)
{
    return WithConfig([&](xlo::xloConfig& config) {
        if (newId == nullptr) return -1;
        config.BindDistinctId(TextOf(originalId), newId);
        return 0;
    });
}

// Any name is accepted and overwrites a super property of that name, built-in ones included.
int xloSetSensorProperty(const char* name, const char* value)
{
    return WithConfig([&](xlo::xloConfig& config) {
        if (name == nullptr || value == nullptr) return -1;
        config.SetSuperProperty(name, value);
        return 0;
    });
}

// The stamp names only the next packed archive, which uses it up.
int xloSetDumpTimeStmp(const char* timeStamp)
{
    return WithConfig([&](xlo::xloConfig& config) {
        if (timeStamp == nullptr) return -1;
        config.SetArchiveTimeStamp(timeStamp);
        return 0;
    });
}

// Here -1 also answers a protocol other than https, in any letter case.
int xloSetNetProtocol(const char* protocol)
{
    return WithConfig([&](xlo::xloConfig& config) {
        if (protocol == nullptr) return -1;
        return config.SetProtocol(protocol) ? 0 : -1;
    });
}

int xloSetURLVersion(const char* prefix)
{
    return WithConfig([&](xlo::xloConfig& config) {
        if (prefix == nullptr) return -1;
        config.SetUrlVersionPrefix(prefix);
        return 0;
    });
}

// Marks the sandbox field "True"; nothing here turns it back.
int xloEnableSandbox(void)
{
    return WithConfig([](xlo::xloConfig& config) {
        config.EnableSandbox();
        return 0;
    });
}

// Answers -2 when the configuration cannot be made, else 0; both arguments go unused.
int xloEnableCrashReport(void (*)(void*, const char*), void*)
{
    // Nothing in the library reports crashes, so the callback is not kept.
    return WithConfig([](xlo::xloConfig&) { return 0; });
}

}  // extern "C"
