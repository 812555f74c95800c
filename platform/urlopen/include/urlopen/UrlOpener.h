// Opens an http or https address in the user's browser, or shows a local
// folder given as a percent-encoded file URL. The opener
// ("xdg-open", or the program named by TOLVAREC_URL_OPENER or the
// constructor, so tests can record what would run) gets the address as its
// one argument; no shell sees it. A process running as root opens it as the
// user who started it (BaseCore::InvokingUser) and never as root.
#pragma once

#include <string>

namespace urlopen {

enum class eOpenResult {
    Started,      // the opener runs; its end is not waited for (see Open)
    NotWebUrl,    // neither http, https nor an existing local folder, or holds blanks or control characters
    NoUser,       // root without a non-root invoking user
    NoOpener,     // the opener program was not found
    StartFailed,  // the child could not be made, become the user or run the opener
};

// "http://" or "https://" (any letter case) followed by a host, and no byte
// below 0x21 or 0x7F anywhere.
bool IsWebUrl(const std::string& url);

// "file:///" followed by a percent-encoded absolute path (no byte below 0x21
// or 0x7F, every "%" followed by two hex digits, no encoded NUL) that names
// an existing folder now.
bool IsLocalFolderUrl(const std::string& url);

class CUrlOpener {
public:
    // "": TOLVAREC_URL_OPENER when set, else "xdg-open".
    explicit CUrlOpener(std::string opener = std::string());

    // Starts the opener and returns once it runs: a browser started in the
    // foreground can keep its opener for as long as it is open, and the
    // caller is the interface thread. The opener is reaped off the calling
    // thread; a status other than 0 is told on standard error.
    eOpenResult Open(const std::string& url) const;

private:
    std::string m_opener;
};

}  // namespace urlopen
