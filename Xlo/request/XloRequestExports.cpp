// The exported request functions: a sealed request text, a sealed block and
// an opened reply, each returned in a malloc'd block the caller frees with
// xloDataFree.
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "CRequestText.h"
#include "CSealing.h"
#include "XloPath.h"
#include "XloUtil.h"
#include "xlo.h"
#include "xloConfig.h"

namespace {

// length bytes and a zero byte after them; null for nothing to give.
char* CopyOut(const std::string& bytes, int* resultLength)
{
    // Nothing is given for empty bytes, and the size limit keeps the length and its trailing zero
    // within an int.
    if (bytes.empty() || bytes.size() > static_cast<size_t>(INT32_MAX) - 1) return nullptr;
    // calloc leaves the extra byte zero, so text results can be read as C strings.
    char* block = static_cast<char*>(std::calloc(bytes.size() + 1, 1));
    if (block == nullptr) return nullptr;
    std::memcpy(block, bytes.data(), bytes.size());
    // The length pointer is optional; the trailing zero is not counted.
    if (resultLength != nullptr) *resultLength = static_cast<int>(bytes.size());
    return block;
}

std::string TextOrEmpty(const char* text) { return text != nullptr ? std::string(text) : std::string(); }

// The file argument is consumed on every way out, as on success.
void DropFile(const char* filePath)
{
    // Skipping null and empty paths matches the form, which adds no part for them.
    if (filePath != nullptr && *filePath != '\0') xlo::DeleteFile(filePath);
}

}  // namespace

extern "C" {

char* xloBuildHttpData(const char* path, const char* body, int length, int* resultLength, const char* host,
                       const char* urlPrefix, const char* filePath)
{
    try {
        // Every early return deletes the file, as a successful call does through the form.
        if (path == nullptr || *path == '\0' || body == nullptr || length <= 0) {
            DropFile(filePath);
            return nullptr;
        }
        xlo::xloConfig& config = xlo::xloConfig::Instance();
        // Same form as a record's client time: seconds with "000" appended.
        const std::string clientTime = xlo::DecimalText(static_cast<uint64_t>(std::time(nullptr))) + "000";
        const std::optional<xlo::tagSealed> sealed =
            xlo::CSealing::Seal(std::string(body, static_cast<size_t>(length)), clientTime, config);
        xlo::tagRequestFields fields;
        fields.host = TextOrEmpty(host);
        // An empty or missing host falls back to the configured host. If both are empty, the call
        // yields nothing.
        if (fields.host.empty()) fields.host = config.GetRequestHost();
        fields.file = TextOrEmpty(filePath);
        if (!sealed || fields.host.empty()) {
            DropFile(filePath);
            return nullptr;
        }
        // A null prefix uses the configured one; an empty prefix is used as given, leaving only
        // path.
        fields.urlPath = (urlPrefix != nullptr ? std::string(urlPrefix) : config.GetUrlVersionPrefix()) + path;
        fields.sdkVersion = config.GetSdkVersion();
        fields.userAgent = config.GetUserAgent();
        fields.sandbox = config.GetSandbox();
        fields.clientTime = clientTime;
        fields.signature = sealed->signature;
        fields.applicationId = config.GetApplicationId();
        fields.version = config.GetApplicationVersion();
        fields.mid = xlo::xloConfig::MachineId();
        fields.data = sealed->data;
        fields.tripId = config.GetTripId();
        fields.clientType = config.GetClientType();
        // From here the form owns the file and deletes it, whether the build succeeds or fails.
        std::optional<std::string> text = xlo::CRequestText::Build(fields);
        return text ? CopyOut(*text, resultLength) : nullptr;
    } catch (...) {
        DropFile(filePath);
        return nullptr;
    }
}

char* xloEncryptData(const char* data, int length, int* resultLength)
{
    try {
        if (data == nullptr || length <= 0) return nullptr;
        const std::string key = xlo::xloConfig::Instance().GetPublicKeyPem();
        // A body the key cannot seal becomes "", which CopyOut turns into null.
        return CopyOut(xlo::CSealing::SealData(key, data, length), resultLength);
    } catch (...) {
        return nullptr;
    }
}

char* xloDecryptData(const char* data, int length, int* resultLength)
{
    try {
        if (data == nullptr || length <= 0) return nullptr;
        const std::string key = xlo::xloConfig::Instance().GetPrivateKeyPem();
        // The private key opens replies; a text that does not open whole gives null.
        return CopyOut(xlo::CSealing::OpenData(key, data, length), resultLength);
    } catch (...) {
        return nullptr;
    }
}

void xloDataFree(void* buffer) { std::free(buffer); }

}  // extern "C"
