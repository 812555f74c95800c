#include "urlopen/UrlOpener.h"

#include <strings.h>
#include <unistd.h>

#include <cstdlib>
#include <limits>

#include "RunUser.h"

namespace urlopen {

namespace {

constexpr char kOpenerVariable[] = "TOLVAREC_URL_OPENER";
constexpr char kDefaultOpener[] = "xdg-open";
// As root the caller's PATH is not trusted to pick the program.
constexpr char kRootSearchPath[] = "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin";

bool StartsWithNoCase(const std::string& text, const char* prefix)
{
    const size_t length = std::char_traits<char>::length(prefix);
    return text.size() > length && strncasecmp(text.c_str(), prefix, length) == 0;
}

std::optional<uid_t> ParseUid(const char* text)
{
    std::string digits = text;
    if (digits.empty() || digits.size() > 10 || digits.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    const unsigned long long value = std::strtoull(digits.c_str(), nullptr, 10);
    if (value == 0 || value >= std::numeric_limits<uid_t>::max()) return std::nullopt;
    return static_cast<uid_t>(value);
}

}  // namespace

bool IsWebUrl(const std::string& url)
{
    if (!StartsWithNoCase(url, "http://") && !StartsWithNoCase(url, "https://")) return false;
    for (unsigned char c : url) {
        if (c <= 0x20 || c == 0x7F) return false;
    }
    return true;
}

std::optional<uid_t> ChooseRunUser(uid_t effectiveUid, const char* pkexecUid, const char* sudoUid)
{
    if (effectiveUid != 0) return effectiveUid;
    if (pkexecUid != nullptr) return ParseUid(pkexecUid);
    if (sudoUid != nullptr) return ParseUid(sudoUid);
    return std::nullopt;
}

CUrlOpener::CUrlOpener(std::string opener) : m_opener(std::move(opener))
{
    if (!m_opener.empty()) return;
    const char* chosen = std::getenv(kOpenerVariable);
    m_opener = chosen != nullptr && chosen[0] != '\0' ? chosen : kDefaultOpener;
}

eOpenResult CUrlOpener::Open(const std::string& url) const
{
    if (!IsWebUrl(url)) return eOpenResult::NotWebUrl;
    const uid_t effectiveUid = geteuid();
    const std::optional<uid_t> user = ChooseRunUser(effectiveUid, std::getenv("PKEXEC_UID"), std::getenv("SUDO_UID"));
    if (!user) return eOpenResult::NoUser;
    const char* ownPath = std::getenv("PATH");
    const std::string searchPath = effectiveUid == 0 || ownPath == nullptr ? kRootSearchPath : ownPath;
    const std::string program = FindProgram(m_opener, searchPath);
    if (program.empty()) return eOpenResult::NoOpener;
    switch (RunAsUser(program, {m_opener, url}, *user)) {
    case eRunStatus::Exited0: return eOpenResult::Opened;
    case eRunStatus::ExitedOther: return eOpenResult::OpenerFailed;
    default: return eOpenResult::StartFailed;
    }
}

}  // namespace urlopen
