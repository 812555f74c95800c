// Where a crash report's archive is stored and where the log console offers it.
#pragma once

#include <string>

namespace quillon {

struct tagLocalDate {
    int year = 0;
    int month = 0;  // 1-12
    int day = 0;    // 1-31
};

tagLocalDate TodayLocal();
// "/local/mntdir/sdk/<app id>/<date>/<mid>/<stamp>.zip"; the date is year,
// month and day run together without leading zeros (2026, 3, 5 -> "202635").
std::string CrashArchivePath(const std::string& applicationId, const tagLocalDate& date, const std::string& mid,
                             const std::string& timeStamp);
// "http://<host>/utils/sdk-log/download?app_id=<id>&path=<encoded path>";
// "" while no console host is configured.
std::string CrashConsoleAddress(const std::string& host, const std::string& applicationId,
                                const std::string& archivePath);

}  // namespace quillon
