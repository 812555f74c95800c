// Opens an http or https address in the user's browser. The opener
// ("xdg-open", or the program named by TOLVAREC_URL_OPENER or the
// constructor, so tests can record what would run) gets the address as its
// one argument; no shell sees it. A process running as root opens it as the
// user who started it (BaseCore::InvokingUser) and never as root.
#pragma once

#include <string>

namespace urlopen {

enum class eOpenResult {
    Opened,        // the opener ran and ended with status 0
    NotWebUrl,     // not http or https, or holds blanks or control characters
    NoUser,        // root without a non-root invoking user
    NoOpener,      // the opener program was not found
    StartFailed,   // the child could not be made or could not become the user
    OpenerFailed,  // the opener ended with another status
};

// "http://" or "https://" (any letter case) followed by a host, and no byte
// below 0x21 or 0x7F anywhere.
bool IsWebUrl(const std::string& url);

class CUrlOpener {
public:
    // "": TOLVAREC_URL_OPENER when set, else "xdg-open".
    explicit CUrlOpener(std::string opener = std::string());

    // Runs the opener and waits for it to end.
    eOpenResult Open(const std::string& url) const;

private:
    std::string m_opener;
};

}  // namespace urlopen
