/*
 * Writes a skipped disk image to standard error and the log once per image and reason pair. A
 * mutex-guarded set of pairs already told suppresses repeats, and the writing happens after the
 * lock is released.
 */
#include "ImageEntryReport.h"

#include <cstdio>
#include <mutex>
#include <set>
#include <utility>

#include "vessgrid/vessgrid.h"

namespace diskarb {

void ReportUnusableImage(const std::string& image, const std::string& reason)
{
    static std::mutex lock;
    static std::set<std::pair<std::string, std::string>> told;
    {
        const std::lock_guard<std::mutex> guard(lock);
        if (!told.emplace(image, reason).second) return;
    }
    const std::string line = "disk image " + image + " skipped: " + reason;
    std::fprintf(stderr, "%s\n", line.c_str());
    GetTarskLogger()->Write(kLogLevelWarning, line.c_str());
}

}  // namespace diskarb
