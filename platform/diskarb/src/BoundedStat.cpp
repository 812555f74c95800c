#include "BoundedStat.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

namespace diskarb {

namespace {

struct tagLook {
    std::mutex lock;
    std::condition_variable done;
    bool ended = false;
    bool found = false;
    struct stat status {};
};

// The paths whose look has not come back.
std::mutex g_hangingLock;
std::set<std::string> g_hanging;

}  // namespace

std::optional<struct stat> StatWithin(const std::string& path, std::chrono::milliseconds within)
{
    if (path.empty()) return std::nullopt;
    {
        const std::lock_guard<std::mutex> hold(g_hangingLock);
        if (!g_hanging.insert(path).second) return std::nullopt;
    }
    auto look = std::make_shared<tagLook>();
    std::thread([look, path] {
        struct stat status {};
        const bool found = ::stat(path.c_str(), &status) == 0;
        {
            const std::lock_guard<std::mutex> hold(g_hangingLock);
            g_hanging.erase(path);
        }
        const std::lock_guard<std::mutex> hold(look->lock);
        look->found = found;
        look->status = status;
        look->ended = true;
        look->done.notify_all();
    }).detach();
    std::unique_lock<std::mutex> hold(look->lock);
    if (!look->done.wait_for(hold, within, [&look] { return look->ended; }) || !look->found) return std::nullopt;
    return look->status;
}

}  // namespace diskarb
