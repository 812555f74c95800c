// What the log server needs that must not live in its code: the RSA keys it
// hands the telemetry library, the host of the log console, and the
// application id and key the program starts it with. They come from the
// settings file "quillon.ini" beside the program, section "keys".
#pragma once

#include <string>

namespace quillon {

struct tagQuillonSettings {
    std::string serverPublicKey;   // Base64 of a DER SubjectPublicKeyInfo, one line
    std::string clientPrivateKey;  // Base64 of a PKCS#1 RSAPrivateKey, one line
    std::string consoleHost;       // host of the log console's download address
    std::string applicationId;     // the program's id at the log server
    std::string applicationKey;    // and its key; never logged
};

constexpr char kQuillonSettingsFile[] = "quillon.ini";

// Empty values for a missing file or key, or for a file that CTrustedFile
// does not trust: the feature is not configured.
tagQuillonSettings ReadQuillonSettings(const std::string& path);
// The settings file beside the running executable.
tagQuillonSettings ReadQuillonSettingsBesideExecutable();

}  // namespace quillon
