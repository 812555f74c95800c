/*
 * Checks an address and then starts the opener for it. Open tests the address with IsWebUrl or
 * IsLocalFolderUrl, picks the user through RunUser, finds the opener program and hands it to
 * StartAsUser, stopping at the first step that fails with that step's result. The opener's name is
 * fixed at construction: the argument, else TOLVAREC_URL_OPENER, else the default.
 */
#include "urlopen/UrlOpener.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>

#include "Core/InvokingUser.h"
#include "Core/ProgramStart.h"
#include "RunUser.h"

namespace urlopen {

namespace {

constexpr char kOpenerVariable[] = "TOLVAREC_URL_OPENER";
constexpr char kDefaultOpener[] = "xdg-open";

bool StartsWithNoCase(const std::string& text, const char* prefix)
{
    const size_t length = std::char_traits<char>::length(prefix);
    return text.size() > length && strncasecmp(text.c_str(), prefix, length) == 0;
}

// This process's own user, or as root the user who started it; never root.
std::optional<uid_t> RunUser()
{
    const uid_t effective = geteuid();
    if (effective != 0) return effective;
    const std::optional<BaseCore::tagInvokingUser> invoking = BaseCore::InvokingUser();
    // Without an invoking user Open reports NoUser; as root, StartAsUser also refuses uid 0.
    return invoking ? std::optional<uid_t>(invoking->uid) : std::nullopt;
}

bool PlainBytes(const std::string& text)
{
    for (unsigned char c : text) {
        // Space (0x20), every byte below it and DEL (0x7F) are refused, so the address stays one
        // unbroken argument.
        if (c <= 0x20 || c == 0x7F) return false;
    }
    return true;
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The decoded text, or nothing for a malformed escape or an encoded NUL.
std::optional<std::string> PercentDecoded(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out.push_back(text[i]);
            continue;
        }
        // Both digits must be present: for "/x%4" (size 4) at i = 2, the test 4 < 4 fails and the
        // escape is refused.
        const int high = i + 2 < text.size() ? HexValue(text[i + 1]) : -1;
        const int low = high >= 0 ? HexValue(text[i + 2]) : -1;
        // "%00" is refused because the NUL would cut the path at c_str; "%20" gives 2 * 16 + 0 =
        // 32, a space.
        if (low < 0 || (high == 0 && low == 0)) return std::nullopt;
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
    }
    return out;
}

}  // namespace

bool IsLocalFolderUrl(const std::string& url)
{
    constexpr char kPrefix[] = "file://";
    const size_t prefixLength = sizeof(kPrefix) - 1;
    if (url.compare(0, prefixLength, kPrefix) != 0 || url.size() <= prefixLength || url[prefixLength] != '/')
        return false;
    if (!PlainBytes(url)) return false;
    const std::optional<std::string> path = PercentDecoded(url.substr(prefixLength));
    struct stat st {};
    return path && ::stat(path->c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsWebUrl(const std::string& url)
{
    if (!StartsWithNoCase(url, "http://") && !StartsWithNoCase(url, "https://")) return false;
    return PlainBytes(url);
}

CUrlOpener::CUrlOpener(std::string opener) : m_opener(std::move(opener))
{
    if (!m_opener.empty()) return;
    const char* chosen = std::getenv(kOpenerVariable);
    // An empty variable counts as unset.
    m_opener = chosen != nullptr && chosen[0] != '\0' ? chosen : kDefaultOpener;
}

eOpenResult CUrlOpener::Open(const std::string& url) const
{
    if (!IsWebUrl(url) && !IsLocalFolderUrl(url)) return eOpenResult::NotWebUrl;
    const std::optional<uid_t> user = RunUser();
    if (!user) return eOpenResult::NoUser;
    const std::string program = BaseCore::FindProgram(m_opener, BaseCore::ProgramSearchPath());
    if (program.empty()) return eOpenResult::NoOpener;
    // argv[0] is the opener's name as given and the address is its only argument, so no shell
    // parses it.
    return StartAsUser(program, {m_opener, url}, *user) == eRunStatus::Started ? eOpenResult::Started
                                                                               : eOpenResult::StartFailed;
}

}  // namespace urlopen
