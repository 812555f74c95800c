/*
 * Launches a browser on a web address. OpenWebPageWithMid appends the machine identifier and
 * passes the result to LaunchWebPage with xdg-open. LaunchWebPage checks the address and, when
 * running as root, looks up the invoking user's groups before forking. The child drops to that
 * user and forks again, so the program runs detached and the parent waits only for the first
 * child.
 */
#include "WebPageOpener.h"

#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <optional>
#include <vector>

#include "InvokingUser.h"
#include "xlo.h"

namespace {

// A fixed path: as root, PATH is not trusted to choose what runs.
const char kOpener[] = "/usr/bin/xdg-open";

bool IsWebAddress(const std::string& url)
{
    auto startsWith = [&url](const std::string& prefix) {
        return url.size() > prefix.size() && std::equal(prefix.begin(), prefix.end(), url.begin(), [](char p, char u) {
                   return p == std::tolower(static_cast<unsigned char>(u));
               });
    };
    if (!startsWith("http://") && !startsWith("https://")) return false;
    return std::none_of(url.begin(), url.end(), [](char c) {
        unsigned char u = static_cast<unsigned char>(c);
        return u <= 0x20 || u == 0x7F;
    });
}

// The user's supplementary groups, looked up before the fork: the child may
// not read the group database.
std::vector<gid_t> GroupsOf(const tagInvokingUser& user)
{
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(user.uid, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr)
        return {user.gid};
    // When 64 slots are too few, getgrouplist fails and leaves the needed size in count. The
    // second call uses that size, and any failure falls back to the primary group alone.
    int count = 64;
    std::vector<gid_t> groups(static_cast<size_t>(count));
    if (getgrouplist(found->pw_name, user.gid, groups.data(), &count) < 0) {
        groups.resize(static_cast<size_t>(count));
        if (getgrouplist(found->pw_name, user.gid, groups.data(), &count) < 0) return {user.gid};
    }
    groups.resize(static_cast<size_t>(count));
    return groups;
}

// In the forked child: only calls that are safe after fork in a threaded
// process.
[[noreturn]] void RunAs(const std::optional<tagInvokingUser>& user, const std::vector<gid_t>& groups,
                        const char* program, const char* url)
{
    // Groups go first, then gid, then uid: once setuid has dropped root, the process could no
    // longer change the other two.
    if (user && (setgroups(groups.size(), groups.data()) != 0 || setgid(user->gid) != 0 || setuid(user->uid) != 0))
        _exit(126);
    if (fork() != 0) _exit(0);  // the grandchild is adopted, so nobody waits for the browser
    char* const argv[] = {const_cast<char*>(program), const_cast<char*>(url), nullptr};
    execv(program, argv);
    _exit(127);
}

}  // namespace

std::string AddMidParameter(const std::string& url, const std::string& mid)
{
    if (mid.empty()) return url;
    std::string result = url;
    size_t query = result.find('?');
    if (query == std::string::npos) {
        result += "?";
    } else if (query + 1 != result.size()) {
        size_t amp = result.find('&');
        if (amp == std::string::npos || amp + 1 != result.size()) result += "&";
    }
    return result + "_mid=" + mid;
}

bool LaunchWebPage(const std::string& program, const std::string& url)
{
    if (!IsWebAddress(url)) return false;
    std::optional<tagInvokingUser> user = InvokingUser();
    if (geteuid() == 0 && !user) return false;
    std::vector<gid_t> groups = user ? GroupsOf(*user) : std::vector<gid_t>();
    pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) RunAs(user, groups, program.c_str(), url.c_str());
    int status = 0;
    // waitpid is retried when a signal interrupts it. An exit code of 126 from the child means the
    // user switch failed, and 127 means execv failed.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void OpenWebPageWithMid(const char* url)
{
    if (url == nullptr || *url == '\0') return;
    LaunchWebPage(kOpener, AddMidParameter(url, xloMid()));
}
