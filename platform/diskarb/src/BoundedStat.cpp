#include "BoundedStat.h"

#include <sys/statfs.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "blockio/CallUnderWay.h"

namespace diskarb {

namespace {

// The paths whose look has not come back. Never freed: a look left behind
// may come back while the process ends.
struct tagHanging {
    std::mutex lock;
    std::set<std::string> paths;
};

tagHanging& Hanging()
{
    static tagHanging* const hanging = new tagHanging;
    return *hanging;
}

// call(path) on a thread of its own, waited for `within` at most: what it
// found, or nothing when it failed or did not come back in time.
template <typename Found>
std::optional<Found> LookWithin(const std::string& path, std::chrono::milliseconds within,
                                int (*call)(const char*, Found*))
{
    struct tagLook {
        std::mutex lock;
        std::condition_variable done;
        bool ended = false;
        bool found = false;
        Found what{};
    };
    if (path.empty()) return std::nullopt;
    {
        const std::lock_guard<std::mutex> hold(Hanging().lock);
        if (!Hanging().paths.insert(path).second) return std::nullopt;
    }
    auto look = std::make_shared<tagLook>();
    std::thread([look, path, call] {
        Found what{};
        const bool found = [&] {
            const blockio::CallUnderWay underWay;
            return call(path.c_str(), &what) == 0;
        }();
        {
            const std::lock_guard<std::mutex> hold(Hanging().lock);
            Hanging().paths.erase(path);
        }
        const std::lock_guard<std::mutex> hold(look->lock);
        look->found = found;
        look->what = what;
        look->ended = true;
        look->done.notify_all();
    }).detach();
    std::unique_lock<std::mutex> hold(look->lock);
    if (!look->done.wait_for(hold, within, [&look] { return look->ended; }) || !look->found) return std::nullopt;
    return look->what;
}

}  // namespace

std::optional<struct stat> StatWithin(const std::string& path, std::chrono::milliseconds within)
{
    return LookWithin<struct stat>(path, within,
                                   [](const char* name, struct stat* status) { return ::stat(name, status); });
}

bool MountAnswersWithin(const std::string& path, std::chrono::milliseconds within)
{
    return LookWithin<struct statfs>(path, within,
                                     [](const char* name, struct statfs* status) { return ::statfs(name, status); })
        .has_value();
}

}  // namespace diskarb
