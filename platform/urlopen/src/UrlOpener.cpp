#include "urlopen/UrlOpener.h"

#include <strings.h>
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
    return invoking ? std::optional<uid_t>(invoking->uid) : std::nullopt;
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

CUrlOpener::CUrlOpener(std::string opener) : m_opener(std::move(opener))
{
    if (!m_opener.empty()) return;
    const char* chosen = std::getenv(kOpenerVariable);
    m_opener = chosen != nullptr && chosen[0] != '\0' ? chosen : kDefaultOpener;
}

eOpenResult CUrlOpener::Open(const std::string& url) const
{
    if (!IsWebUrl(url)) return eOpenResult::NotWebUrl;
    const std::optional<uid_t> user = RunUser();
    if (!user) return eOpenResult::NoUser;
    const std::string program = BaseCore::FindProgram(m_opener, BaseCore::ProgramSearchPath());
    if (program.empty()) return eOpenResult::NoOpener;
    switch (RunAsUser(program, {m_opener, url}, *user)) {
    case eRunStatus::Exited0: return eOpenResult::Opened;
    case eRunStatus::ExitedOther: return eOpenResult::OpenerFailed;
    default: return eOpenResult::StartFailed;
    }
}

}  // namespace urlopen
